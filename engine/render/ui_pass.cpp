#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders.h"

namespace engine {

bool Renderer::initUi() { return true; }
void Renderer::releaseUi() {}

}  // namespace engine
