// The UI pass: images (sprites, sliced panels, fill amounts) and text labels
// of every live canvas, in the UiSystem's draw order, as screen-space quads
// batched by texture.
#include <algorithm>
#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <set>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/gl.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders.h"
#include "engine/render/sprites.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine {

using namespace engine::gl;

namespace {

// Two, two and four floats. The attribute offsets in initUi and the order in which addUiQuad
// appends values must both match this.
constexpr int kUiVertexFloats = 8;  // position, uv, colour
constexpr int kProceduralSpriteSize = 128;
// Sprite pixels per canvas unit for sliced borders.
constexpr float kSpritePixelsPerUnit = 2.0f;
// How buttons look when held and when they cannot be pressed.
const Vec4 kPressedTint(0.78f, 0.78f, 0.78f, 1.0f);
const Vec4 kDisabledTint(0.78f, 0.78f, 0.78f, 0.5f);

// Cuts a quad to a rectangle, keeping its texture mapping.
bool clip(UiQuad& q, const Rect& r) {
  // Without an overlap, or when the two only touch, q is left as it was and the result is false.
  // Past this check q has a positive size on both axes, which the division in uvAt needs.
  const Vec2 lo = glm::max(q.min, r.min), hi = glm::min(q.max, r.max);
  if (lo.x >= hi.x || lo.y >= hi.y) return false;
  const Vec2 size = q.max - q.min;
  // y runs up while v runs down, so the bottom of the quad takes uvMax.y. A quad 200 wide with u
  // from 0 to 1, cut to its left 50, ends at u = 0.25.
  auto uvAt = [&](Vec2 p) {
    const Vec2 t = (p - q.min) / size;
    return Vec2(q.uvMin.x + (q.uvMax.x - q.uvMin.x) * t.x, q.uvMax.y + (q.uvMin.y - q.uvMax.y) * t.y);
  };
  const Vec2 a = uvAt(lo), b = uvAt(hi);
  q = {lo, hi, Vec2(a.x, b.y), Vec2(b.x, a.y)};
  return true;
}

// TextAlign counts through a three by three grid row by row, so its order must not change: value 5
// is column 2 (right) here and row 1 (middle) in verticalOf.
HorizontalAlign horizontalOf(TextAlign a) {
  const int column = static_cast<int>(a) % 3;
  return column == 0 ? HorizontalAlign::Left : column == 1 ? HorizontalAlign::Center : HorizontalAlign::Right;
}

VerticalAlign verticalOf(TextAlign a) {
  const int row = static_cast<int>(a) / 3;
  return row == 0 ? VerticalAlign::Top : row == 1 ? VerticalAlign::Middle : VerticalAlign::Bottom;
}

}  // namespace

// Needs a current GL context. If the program does not link it returns false before it makes any
// buffer or texture.
bool Renderer::initUi() {
  uiProgram_ = linkProgram(shaders::kUiVertex, shaders::kUiFragment);
  if (!uiProgram_) return false;
  uiScreenUniform_ = glGetUniformLocation(uiProgram_, "uScreen");
  uiCoverageUniform_ = glGetUniformLocation(uiProgram_, "uCoverage");
  uiIdPassUniform_ = glGetUniformLocation(uiProgram_, "uIdPass");
  const GLint textureUniform = glGetUniformLocation(uiProgram_, "uTexture");
  glUseProgram(uiProgram_);
  // The sampler's unit is stored in the program, so setting it once is enough as long as flushUi
  // binds its textures to unit 0.
  glUniform1i(textureUniform, 0);
  glUseProgram(0);

  glGenVertexArrays(1, &uiVao_);
  glBindVertexArray(uiVao_);
  glGenBuffers(1, &uiVertexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer_);
  const GLsizei stride = kUiVertexFloats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glGenBuffers(1, &uiIndexBuffer_);
  // A vertex array remembers its element buffer, so this binding has to happen while uiVao_ is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer_);
  glBindVertexArray(0);

  Image white(1, 1);
  white.set(0, 0, Vec4(1.0f));
  whiteTexture_ = upload(white, false);
  return true;
}

void Renderer::releaseUi() {
  if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
  if (uiVertexBuffer_) glDeleteBuffers(1, &uiVertexBuffer_);
  if (uiIndexBuffer_) glDeleteBuffers(1, &uiIndexBuffer_);
  if (uiProgram_) glDeleteProgram(uiProgram_);
  if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
  for (auto& [name, s] : sprites_) {
    // Shared textures were taken from the renderer's other texture lookups and are not this
    // cache's to delete.
    if (s.texture.id && !s.shared) glDeleteTextures(1, &s.texture.id);
  }
  for (auto& [key, s] : imageTextures_) glDeleteTextures(1, &s.texture.id);
  sprites_.clear();
  imageTextures_.clear();
  uiVao_ = uiVertexBuffer_ = uiIndexBuffer_ = uiProgram_ = whiteTexture_ = 0;
}

// Finds or makes the texture for a sprite. An image held by the sprite wins over its name; null
// means there is nothing to show, and addImage then uses the white texture.
const Renderer::SpriteTexture* Renderer::spriteTexture(const Sprite& sprite) {
  if (sprite.texture) {
    auto it = imageTextures_.find(sprite.texture.get());
    if (it != imageTextures_.end()) {
      it->second.lastUsed = frame_;
      return &it->second;
    }
    if (sprite.texture->empty()) return nullptr;
    SpriteTexture t;
    // The cache key is the image's address, so while the entry lasts, changes to the pixels of the
    // same image object are not uploaded again.
    t.texture = {upload(*sprite.texture, true), sprite.texture->width, sprite.texture->height};
    t.pixels = sprite.texture;
    t.lastUsed = frame_;
    return &(imageTextures_[sprite.texture.get()] = std::move(t));
  }
  if (sprite.name.empty()) return nullptr;
  auto it = sprites_.find(sprite.name);
  // An entry without a texture records a name that was not found: later calls return null at once,
  // without another search or warning.
  if (it != sprites_.end()) return it->second.texture.id ? &it->second : nullptr;
  // Inserted before the search, so that a failed one leaves the empty entry behind that the check
  // above relies on.
  SpriteTexture& s = sprites_[sprite.name];
  // A registered texture, then a procedural sprite, then a PNG file.
  if (auto t = textures_.find(sprite.name); t != textures_.end()) {
    s.texture = t->second;
    s.shared = true;
    return &s;
  }
  // Only this branch sets a border, so named sprites from the other two sources do not get one
  // here. A procedural sprite also hides a file of the same name.
  ProceduralSprite made = makeSprite(sprite.name, kProceduralSpriteSize);
  if (!made.image.empty()) {
    s.texture = {upload(made.image, true), made.image.width, made.image.height};
    s.border = made.border;
    return &s;
  }
  if (const Texture* t = texture(sprite.name)) {
    s.texture = *t;
    s.shared = true;
    return &s;
  }
  debug::warning("Renderer: unknown sprite \"" + sprite.name + "\"; drawn as a plain rectangle");
  return nullptr;
}

// Appends four vertices and extends the last batch if it has the same texture. Earlier batches are
// not reopened, because that would change what covers what: textures A, B, A give three batches.
void Renderer::addUiQuad(const Mat4& world, const UiQuad& q, const Vec4& colour, unsigned textureId, Vec2 toPixels) {
  if (uiBatches_.empty() || uiBatches_.back().texture != textureId) {
    uiBatches_.push_back({textureId, uiQuadCount_, 0});
  }
  ++uiBatches_.back().quads;
  ++uiQuadCount_;
  // Bottom left, bottom right, top right, top left: the order that the index pattern in flushUi
  // joins into two triangles.
  const Vec2 corners[4] = {{q.min.x, q.min.y}, {q.max.x, q.min.y}, {q.max.x, q.max.y}, {q.min.x, q.max.y}};
  const Vec2 uvs[4] = {{q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, {q.uvMin.x, q.uvMin.y}};
  for (int i = 0; i < 4; ++i) {
    const Vec4 p = world * Vec4(corners[i], 0.0f, 1.0f);
    const float x = p.x * toPixels.x;
    // Canvas y runs up and the pixel y sent to the shader runs down: with a height of 960 and two
    // pixels per unit, p.y = 120 becomes 720.
    const float y = static_cast<float>(height_) - p.y * toPixels.y;
    uiVertices_.insert(uiVertices_.end(), {x, y, uvs[i].x, uvs[i].y, colour.r, colour.g, colour.b, colour.a});
  }
}

// Turns one image into quads in the object's local space, by slicing first and cutting to the fill
// amount after, then hands them to addUiQuad with the world matrix.
void Renderer::addImage(const SceneObject& object, const UiImage& image, const Vec4& tint, Vec2 toPixels) {
  const auto* rt = object.getComponent<RectTransform>();
  if (!rt) return;
  const Rect r = rt->rect();
  if (r.size().x <= 0.0f || r.size().y <= 0.0f) return;
  Vec4 colour = image.colour * tint;
  if (colour.a <= 0.0f) return;
  // Replaced only after the alpha test, so an image too transparent to be drawn gets no id either.
  if (idObjects_) colour = idColour(object);
  const SpriteTexture* sprite = spriteTexture(image.sprite);
  const unsigned textureId = sprite ? sprite->texture.id : whiteTexture_;

  std::vector<UiQuad> quads;
  const Vec4 border = sprite ? sprite->border : Vec4(0.0f);
  if (border != Vec4(0.0f) && sprite->texture.width > 0) {
    // Nine slices: corners keep their size (shrunk together when the
    // rectangle is smaller than two of them), edges and middle stretch.
    const Vec2 texSize(static_cast<float>(sprite->texture.width), static_cast<float>(sprite->texture.height));
    Vec2 lo(border.x, border.y), hi(border.z, border.w);  // left/bottom, right/top in sprite pixels
    // A border of 64 sprite pixels takes 32 canvas units.
    Vec2 loUnits = lo / kSpritePixelsPerUnit, hiUnits = hi / kSpritePixelsPerUnit;
    const Vec2 need = loUnits + hiUnits;
    for (int axis = 0; axis < 2; ++axis) {
      // Each axis shrinks on its own. With 32 units on every side and a rectangle 200 by 20, the
      // height needs 64, so s = 0.3125 and the corners become 32 wide and 10 high.
      if (need[axis] > r.size()[axis]) {
        const float s = r.size()[axis] / need[axis];
        loUnits[axis] *= s;
        hiUnits[axis] *= s;
      }
    }
    const float xs[4] = {r.min.x, r.min.x + loUnits.x, r.max.x - hiUnits.x, r.max.x};
    const float ys[4] = {r.min.y, r.min.y + loUnits.y, r.max.y - hiUnits.y, r.max.y};
    // Texture coordinates use the unshrunk border, so a shrunk corner still shows the whole corner
    // of the sprite, squeezed.
    const float us[4] = {0.0f, lo.x / texSize.x, 1.0f - hi.x / texSize.x, 1.0f};
    // v runs down the texture: the bottom edge of the rectangle is v = 1.
    const float vs[4] = {1.0f, 1.0f - lo.y / texSize.y, hi.y / texSize.y, 0.0f};
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        // Drops slices without area, such as the middle row when the corners meet or a side whose
        // border is zero.
        if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
        quads.push_back({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}});
      }
    }
  } else {
    quads.push_back({r.min, r.max, Vec2(0.0f), Vec2(1.0f)});
  }
  // Cutting the finished slices keeps the corners undistorted as the amount changes. Horizontal
  // fill keeps the left part and vertical fill the bottom: 200 units at 0.25 keep the first 50. At
  // zero every quad fails clip and nothing is drawn.
  if (image.fill != UiImage::Fill::None) {
    Rect keep = r;
    if (image.fill == UiImage::Fill::Horizontal) keep.max.x = r.min.x + r.size().x * image.fillAmount();
    if (image.fill == UiImage::Fill::Vertical) keep.max.y = r.min.y + r.size().y * image.fillAmount();
    std::vector<UiQuad> kept;
    for (UiQuad q : quads) {
      if (clip(q, keep)) kept.push_back(q);
    }
    quads.swap(kept);
  }
  const Mat4 world = object.worldMatrix();
  for (const UiQuad& q : quads) addUiQuad(world, q, colour, textureId, toPixels);
}

// Lays the string out in the object's rectangle and adds one quad per glyph. It takes no tint, so
// a held or disabled button on the same object does not change its label's colour.
void Renderer::addText(const SceneObject& object, const Text& text, Vec2 toPixels) {
  const auto* rt = object.getComponent<RectTransform>();
  if (!rt || text.text.empty() || text.colour.a <= 0.0f) return;
  const FontAtlas& atlas = text.bold ? *boldFont_ : *regularFont_;
  const unsigned textureId = fontTexture_[text.bold ? 1 : 0];
  if (!atlas.loaded() || !textureId) return;
  const Rect r = rt->rect();
  TextLayoutOptions o;
  o.size = text.fontSize;
  o.box = r.size();
  o.horizontal = horizontalOf(text.alignment);
  o.vertical = verticalOf(text.alignment);
  o.wrap = true;
  const Mat4 world = object.worldMatrix();
  for (const GlyphQuad& g : layoutText(atlas, text.text, o)) {
    // Layout runs y down from the top-left corner; local space is y up.
    const Vec2 min(r.min.x + g.min.x, r.max.y - g.max.y);
    // A glyph from 5 to 25 below the top of a rectangle with r.max.y = 40 spans y 15 to 35. Its
    // uvMin belongs to the upper edge, as addUiQuad expects.
    const Vec2 max(r.min.x + g.max.x, r.max.y - g.min.y);
    addUiQuad(world, {min, max, g.uvMin, g.uvMax}, idObjects_ ? idColour(object) : text.colour, textureId, toPixels);
  }
}

// Rebuilds all vertices and batches on each call, then draws them through flushUi. Walking the
// draw list in order is what puts later objects on top.
void Renderer::drawUi(const Runtime& runtime) {
  if (!ready_) return;
  const UiSystem* ui = runtime.find<UiSystem>();
  if (!ui) return;
  const Vec2 screen = ui->screenSize();
  if (screen.x <= 0.0f || screen.y <= 0.0f) return;
  // Canvas units to target pixels: a target 540 wide over a screen 270 wide gives 2.
  const Vec2 toPixels(static_cast<float>(width_) / screen.x, static_cast<float>(height_) / screen.y);

  // Buttons held by a pointer that went down on them and is still over them.
  std::set<const Button*> held;
  if (const Input* input = runtime.find<Input>()) {
    for (const Pointer& p : input->pointers()) {
      if (!p.held) continue;
      const Button* b = ui->buttonAt(p.pressPosition);
      // Both positions must hit the same button, so sliding onto a button with a pointer pressed
      // elsewhere does not hold it. The test of b matters because two misses would also compare
      // equal.
      if (b && ui->buttonAt(p.position) == b) held.insert(b);
    }
  }

  uiVertices_.clear();
  uiBatches_.clear();
  uiQuadCount_ = 0;
  for (SceneObject* o : ui->drawList()) {
    Vec4 tint(1.0f);
    // The tint reaches only images on the button's own object. Being not interactable wins over
    // being held, and a button component that is itself inactive leaves the colour alone.
    if (const auto* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) {
      if (!b->interactable) {
        tint = kDisabledTint;
      } else if (held.count(b)) {
        tint = kPressedTint;
      }
    }
    // Component order is also draw order, so a label added after an image on the same object lies
    // over it.
    for (const auto& c : o->components()) {
      if (!c->enabled()) continue;
      if (const auto* image = as<UiImage>(c.get())) addImage(*o, *image, tint, toPixels);
      if (const auto* label = as<Text>(c.get())) addText(*o, *label, toPixels);
    }
  }
  flushUi();
}

void Renderer::flushUi() {
  if (uiQuadCount_ == 0) return;
  // The index pattern is the same for any content, so the buffer is rewritten only when it must
  // grow, at least doubling: from 100 quads, a need of 120 makes room for 200. Quad 1 uses
  // vertices 4, 5, 6 and 4, 6, 7.
  if (uiIndexCapacity_ < uiQuadCount_) {
    uiIndexCapacity_ = std::max<std::size_t>(uiQuadCount_, uiIndexCapacity_ * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(uiIndexCapacity_ * 6);
    for (std::uint32_t q = 0; q < uiIndexCapacity_; ++q) {
      const std::uint32_t v = q * 4;
      indices.insert(indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
    }
    // Bound first so that the element buffer binding goes to this vertex array and not to another
    // one.
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
  }
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(float)), uiVertices_.data(),
               GL_STREAM_DRAW);
  glUseProgram(uiProgram_);
  glUniform2f(uiScreenUniform_, static_cast<float>(width_), static_cast<float>(height_));
  glUniform1i(uiIdPassUniform_, idObjects_ ? 1 : 0);
  // With no depth test or depth writes, the UI covers the 3D scene and only batch order decides
  // what lies on top.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one so that an opaque target stays opaque: half-transparent
  // over alpha 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  for (const UiBatch& b : uiBatches_) {
    glBindTexture(GL_TEXTURE_2D, b.texture);
    // Text batches are recognised by their texture alone, which is one of the two font atlases.
    glUniform1i(uiCoverageUniform_, b.texture == fontTexture_[0] || b.texture == fontTexture_[1] ? 1 : 0);
    // The offset is in bytes: a batch that starts at quad 10 begins at index 60, byte 240.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quads * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(b.first * 6 * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::int64_t>(b.quads) * 2;
  }
  stats_.uiQuads += static_cast<int>(uiQuadCount_);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  // A depth clear has no effect while depth writes are off, so they must be on again before the
  // next one.
  glDepthMask(GL_TRUE);
}

void Renderer::render(const Runtime& runtime) {
  beginFrame();
  drawFrame(runtime);
}

// Draws into whatever framebuffer is bound. It is separate from render so that objectCoverage can
// run the same drawing into its own target without beginFrame.
void Renderer::drawFrame(const Runtime& runtime) {
  if (!ready_) return;
  if (const Camera* camera = Camera::main(runtime)) {
    RenderView view;
    view.view = camera->viewMatrix();
    view.projection = camera->projectionMatrix(static_cast<float>(width_) / static_cast<float>(height_));
    view.position = camera->object().position();
    // Both scenes use one view and no depth clear comes between them here, so objects of either
    // can hide those of the other.
    if (const Scene* scene = runtime.activeScene()) drawScene(*scene, view);
    drawScene(const_cast<Runtime&>(runtime).persistentScene(), view);
    // Finding a camera arms the warning again, so each loss of the camera is reported once, not
    // every frame.
    warnedNoCamera_ = false;
  } else if (!warnedNoCamera_) {
    debug::warning("Renderer: no main camera (an enabled Camera on an object tagged \"MainCamera\"); 3D pass skipped");
    warnedNoCamera_ = true;
  }
  drawUi(runtime);
}

// Gives an object a number on first sight and encodes it as a colour, low byte in red. Numbers
// start at 1 because 0 is the cleared background; 300 becomes red 44, green 1. Call it only while
// idObjects_ is set.
Vec4 Renderer::idColour(const SceneObject& object) {
  auto it = idNumbers_.find(&object);
  if (it == idNumbers_.end()) {
    idObjects_->push_back(&object);
    it = idNumbers_.emplace(&object, static_cast<std::uint32_t>(idObjects_->size())).first;
  }
  const std::uint32_t id = it->second;
  return Vec4(static_cast<float>(id & 0xFF), static_cast<float>((id >> 8) & 0xFF),
              static_cast<float>((id >> 16) & 0xFF), 255.0f) /
         255.0f;
}

// Draws the frame once more with id colours into an offscreen target, reads it back and counts
// pixels per object. Objects with no visible pixel are absent, and the rest come in the order they
// are first met, from the bottom row up.
std::vector<ObjectCoverage> Renderer::objectCoverage(const Runtime& runtime) {
  std::vector<ObjectCoverage> out;
  if (!ready_) return out;
  if (!idFramebuffer_ || idWidth_ != width_ || idHeight_ != height_) {
    if (idFramebuffer_) {
      glDeleteFramebuffers(1, &idFramebuffer_);
      glDeleteRenderbuffers(1, &idColourBuffer_);
      glDeleteRenderbuffers(1, &idDepthBuffer_);
    }
    glGenFramebuffers(1, &idFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, idFramebuffer_);
    glGenRenderbuffers(1, &idColourBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, idColourBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, idColourBuffer_);
    glGenRenderbuffers(1, &idDepthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, idDepthBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, idDepthBuffer_);
    idWidth_ = width_;
    idHeight_ = height_;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      debug::error("Renderer: the object-id target cannot be made");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return out;
    }
  }
  // The extra drawing adds to the counters, so they are put back afterwards and keep describing
  // the real frame.
  const RenderStats saved = stats_;
  std::vector<const SceneObject*> objects;
  // A non-null idObjects_ is what switches drawing to id colours. It points to a local vector, so
  // it must be null again before this function returns.
  idObjects_ = &objects;
  idNumbers_.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, idFramebuffer_);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  // Clearing obeys the depth mask and the scissor rectangle, so both are set before the clear. The
  // zero colour makes untouched pixels read as id 0.
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 0);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawFrame(runtime);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  idObjects_ = nullptr;
  idNumbers_.clear();
  stats_ = saved;

  // Maps an id to its place in out, with -1 for not seen yet. The extra element lets ids that
  // start at 1 index it directly.
  std::vector<int> slot(objects.size() + 1, -1);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* p =
          &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
      // The reverse of idColour: bytes 44, 1, 0 give 44 + 256 = 300, which is objects[299].
      const std::uint32_t id = p[0] | (p[1] << 8) | (p[2] << 16);
      if (id == 0 || id > objects.size()) continue;
      // Rows come bottom first.
      const Vec2 at(static_cast<float>(x), static_cast<float>(height_ - 1 - y));
      if (slot[id] < 0) {
        slot[id] = static_cast<int>(out.size());
        // The box starts as this single pixel. Both ends are inclusive, so an object 10 pixels
        // wide has max.x - min.x = 9.
        out.push_back({objects[id - 1], 0, at, at});
      }
      ObjectCoverage& c = out[static_cast<std::size_t>(slot[id])];
      ++c.pixels;
      c.min = glm::min(c.min, at);
      c.max = glm::max(c.max, at);
    }
  }
  return out;
}

}  // namespace engine
