#pragma once
// What a scene object looks like: a shared mesh and its material.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

struct Material {
  // Linear RGBA; alpha below 1 draws the mesh blended, after the opaque ones.
  Vec4 colour{1.0f};
  // A texture registered with the renderer, or a PNG path under the asset
  // root; empty for none. The texture multiplies the colour.
  std::string texture;
  // Unlit materials ignore the light (fog still applies).
  bool unlit = false;

  bool operator==(const Material&) const = default;
};

class MeshRenderer : public Cloneable<MeshRenderer, Component> {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> m, Material mat) : mesh(std::move(m)), material(std::move(mat)) {}

  // Replacing the mesh changes the shape at the next frame; the mesh is
  // shared, never copied.
  std::shared_ptr<const Mesh> mesh;
  Material material;
  bool visible = true;
  // One UTF-8 character stamped from the bold font on the six faces of the
  // mesh's bounds; empty for none.
  std::string glyph;
  Vec4 glyphColour{1.0f};
};

}  // namespace engine
