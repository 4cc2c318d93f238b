/*
 * Turns a scene tree into instanced OpenGL draws. drawScene walks the objects, culls their meshes
 * and particles, and appends the survivors to batches that share a mesh, texture and flags;
 * flushBatches then sorts the batches, uploads their data into one instance buffer and issues one
 * draw per batch. Textures, meshes and fonts are uploaded on demand or in init() and cached, and
 * meshes that fall out of use are dropped from beginFrame. init() must succeed with a current GL
 * context before anything is drawn, and beginFrame comes before drawScene because it clears the
 * target and advances the frame number that the caches age by.
 */
#include "engine/render/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "engine/anim/particle_effect.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/gl.h"
#include "engine/render/shaders.h"

namespace engine {

using namespace engine::gl;

namespace {

// Per instance: model matrix, normal matrix, colour, atlas rectangle and the
// glyph's box on a face (glyph stamps only).
constexpr int kInstanceFloats = 16 + 9 + 4 + 4 + 4;
// 37 floats, so 148 bytes from one instance to the next.
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// Bits that are combined per batch and form part of its key. kDecal selects the second shader
// program, kMirrored the front-face winding, and kBlended turns blending on and depth writes off.
enum BatchFlags { kUnlit = 1, kBlended = 2, kDecal = 4, kMirrored = 8 };
enum TextureMode { kNoTexture = 0, kRgbaTexture = 1, kCoverageTexture = 2 };

// Share of a face the stamped glyph's em box takes.
constexpr float kGlyphFaceShare = 0.78f;

// Returns 0 after logging the compile error, with the shader object already deleted, so the caller
// has nothing to free. The header is passed as a first source string and so lands ahead of the
// source; a null header becomes an empty string.
unsigned compileShader(GLenum type, const char* header, const char* source) {
  const GLuint shader = glCreateShader(type);
  const char* sources[2] = {header ? header : "", source};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    debug::error(std::string("Renderer: shader does not compile: ") + log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Baking an atlas takes a while; every renderer of the process shares them.
std::shared_ptr<const FontAtlas> bakedFont(const std::string& path, float pixelHeight) {
  // Keyed by path and exact height, and kept until the process ends. Only the CPU-side atlas is
  // shared; each renderer uploads its own texture from it.
  static std::map<std::pair<std::string, float>, std::shared_ptr<const FontAtlas>> baked;
  auto& entry = baked[{path, pixelHeight}];
  if (!entry) {
    auto font = std::make_shared<FontAtlas>();
    // The result is not checked here: a font that failed to load is cached as well, so the file is
    // not tried again, and callers must ask loaded().
    font->load(path, pixelHeight);
    entry = std::move(font);
  }
  return entry;
}

}  // namespace

// Compiles both stages with the same header and links them. Returns 0 on failure, with the shaders
// and the program already deleted.
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, const char* header) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, header, vertexSource);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, header, fragmentSource);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here; GL frees it together with the program, so
  // no later cleanup has to know about it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    debug::error(std::string("Renderer: shader program does not link: ") + log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// GPU copy of one mesh. Holding the shared_ptr keeps the mesh alive while it is cached, so its
// address, which is the cache key, cannot be reused by another mesh. A use count of 1 therefore
// means that nobody but the cache wants it.
struct Renderer::GpuMesh {
  std::shared_ptr<const Mesh> mesh;
  GLuint vao = 0;
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  std::uint64_t lastUsed = 0;
};

// Instances that one draw call can cover. `data` holds kInstanceFloats floats per instance, and
// `nearest` is the smallest camera distance among them, used to order blended batches.
struct Renderer::Batch {
  GpuMesh* mesh = nullptr;
  unsigned texture = 0;
  int textureMode = kNoTexture;
  int flags = 0;
  float nearest = 0.0f;
  std::vector<float> data;
  std::size_t count() const { return data.size() / kInstanceFloats; }
};

// Builds the view as the inverse of the camera's pose and clamps the lens values so that the
// projection stays finite. A near plane of 0.1 with a far plane of 0.05, for example, ends up with
// a far plane of 0.1001.
RenderView perspectiveView(const Vec3& position, const Quat& rotation, float fovYDegrees, float aspect, float nearClip,
                           float farClip) {
  RenderView v;
  v.position = position;
  // Normalising the quaternion keeps the pose a pure rotation and translation; drawScene relies on
  // this when it reads the camera axes from the view matrix.
  const Mat4 pose = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(glm::normalize(rotation));
  v.view = glm::inverse(pose);
  fovYDegrees = std::clamp(fovYDegrees, 1.0f, 179.0f);
  nearClip = std::max(nearClip, 1e-4f);
  farClip = std::max(farClip, nearClip * 1.001f);
  // Left-handed with clip depth from -1 to 1: +z is forward, and the near and far planes extracted
  // in drawScene assume this depth range.
  v.projection = glm::perspectiveLH_NO(glm::radians(fovYDegrees), std::max(aspect, 1e-4f), nearClip, farClip);
  return v;
}

Renderer::Renderer(std::string assetRoot) : assetRoot_(std::move(assetRoot)) {}

Renderer::~Renderer() { releaseGl(); }

// Calling it again after success does nothing. The GL entry points are loaded first because every
// later step calls through them. Missing fonts do not make it fail: their texture ids are simply
// not set, and addInstance tests for that before stamping a glyph.
bool Renderer::init() {
  if (ready_) return true;
  if (!gl::load()) return false;
  const char* headers[2] = {shaders::kMeshHeader, shaders::kDecalHeader};
  // One pair of sources gives two programs through different headers: index 0 draws bodies, index
  // 1 glyph stamps. flushBatches picks by the same indices.
  for (int i = 0; i < 2; ++i) {
    const unsigned program = linkProgram(shaders::kMeshVertex, shaders::kMeshFragment, headers[i]);
    if (!program) return false;
    meshPrograms_[i] = program;
    auto loc = [&](const char* name) { return glGetUniformLocation(program, name); };
    meshUniforms_[i] = {loc("uViewProjection"), loc("uCameraPosition"), loc("uCameraForward"), loc("uLightDirection"),
                        loc("uLightColour"),    loc("uAmbient"),        loc("uFogColour"),     loc("uFog"),
                        loc("uTexture"),        loc("uTextureMode"),    loc("uUnlit")};
  }
  glGenBuffers(1, &instanceBuffer_);

  const std::string fonts = assetRoot_ + "/fonts/";
  regularFont_ = bakedFont(fonts + "DejaVuSans.ttf", 64.0f);
  if (regularFont_->loaded()) fontTexture_[0] = uploadCoverage(*regularFont_);
  // Stamped glyphs show large: the bold atlas is baked bigger.
  boldFont_ = bakedFont(fonts + "DejaVuSans-Bold.ttf", 96.0f);
  if (boldFont_->loaded()) fontTexture_[1] = uploadCoverage(*boldFont_);
  // Glyph stamps: the six faces of a unit box, a hair outside it.
  decalMesh_ = makeBox(Vec3(1.006f));
  // One unit wide and high, so a particle's size is directly the side of its square in world
  // units.
  particleMesh_ = makeBox(Vec3(1.0f, 1.0f, 0.05f));
  if (!initUi()) return false;
  // Must be set before the loop: while it is false, addTexture puts the image back into
  // pendingTextures_, the very map being walked, instead of uploading it.
  ready_ = true;
  for (const auto& [name, image] : pendingTextures_) addTexture(name, image);
  pendingTextures_.clear();
  return true;
}

unsigned Renderer::uploadCoverage(const FontAtlas& font) {
  // One channel: a quarter of the memory of RGBA; shaders read it as alpha.
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  // Rows are tightly packed single bytes. With GL's default alignment of 4, an atlas 510 texels
  // wide would be read as if each row took 512 bytes, and the picture would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE, font.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

// Deletes the GL objects and zeroes their ids, so a second call finds nothing left to do.
void Renderer::releaseGl() {
  // The second condition covers an init() that failed after linking its first program: ready_ is
  // still false, but there are objects to free.
  if (!ready_ && !meshPrograms_[0]) return;
  // GL calls need a current context, so without one nothing is touched.
  if (!SDL_GL_GetCurrentContext()) return;
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m->vao);
    glDeleteBuffers(1, &m->vertices);
    glDeleteBuffers(1, &m->indices);
  }
  meshes_.clear();
  for (auto& [name, t] : textures_) glDeleteTextures(1, &t.id);
  textures_.clear();
  for (unsigned& t : fontTexture_) {
    if (t) glDeleteTextures(1, &t);
    t = 0;
  }
  if (instanceBuffer_) glDeleteBuffers(1, &instanceBuffer_);
  for (unsigned& p : meshPrograms_) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  releaseUi();
  if (idFramebuffer_) {
    glDeleteFramebuffers(1, &idFramebuffer_);
    glDeleteRenderbuffers(1, &idColourBuffer_);
    glDeleteRenderbuffers(1, &idDepthBuffer_);
    idFramebuffer_ = idColourBuffer_ = idDepthBuffer_ = 0;
  }
  instanceBuffer_ = 0;
  ready_ = false;
}

// Kept at 1 or more, so the viewport and the read-back image have a valid size even when a window
// reports zero.
void Renderer::resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
}

unsigned Renderer::upload(const Image& image, bool mipmaps) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The filter has to follow `mipmaps`: a mipmapped filter on a texture that has only its base
  // level makes the texture incomplete, and it would not sample properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return id;
}

// Registers or replaces a named texture. Before init() the image is only queued, and a later image
// of the same name replaces the queued one.
void Renderer::addTexture(const std::string& name, const Image& image) {
  if (image.empty()) {
    debug::warning("Renderer: empty texture " + name + "; ignored");
    return;
  }
  if (!ready_) {
    pendingTextures_[name] = image;  // uploaded by init()
    return;
  }
  auto it = textures_.find(name);
  // Replacing the map entry does not free the GL texture, so the old id is deleted first.
  if (it != textures_.end()) glDeleteTextures(1, &it->second.id);
  textures_[name] = {upload(image, true), image.width, image.height};
  // An earlier failed lookup of this name would otherwise hold if the entry were ever looked up as
  // missing again.
  missingTextures_.erase(name);
  // A sprite cached under this name was made from the old picture, so it is dropped. Its texture
  // is deleted here only when it is not marked as shared.
  if (auto s = sprites_.find(name); s != sprites_.end()) {
    if (s->second.texture.id && !s->second.shared) glDeleteTextures(1, &s->second.texture.id);
    sprites_.erase(s);
  }
}

// Looks among the registered textures first, then among names known to be missing, and only then
// on disk. The name "crate" is read from crate.png under the asset root, while "crate.png" is used
// as it stands. Returns null when there is nothing to draw with.
const Renderer::Texture* Renderer::texture(const std::string& name) {
  if (name.empty()) return nullptr;
  auto it = textures_.find(name);
  if (it != textures_.end()) return &it->second;
  if (missingTextures_.count(name)) return nullptr;
  // Not registered: a PNG under the asset root, with or without extension.
  std::string path = assetRoot_ + "/" + name;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".png") != 0) path += ".png";
  Image image = loadPng(path);
  if (image.empty()) {
    debug::warning("Renderer: no texture named " + name + "; drawn untextured");
    // Remembering the failure avoids a disk read and a warning for every object in every frame;
    // addTexture clears it.
    missingTextures_[name] = true;
    return nullptr;
  }
  textures_[name] = {upload(image, true), image.width, image.height};
  return &textures_[name];
}

// Returns the cached GPU copy, uploading it on first use, or null for a mesh that cannot be drawn.
// Each call stamps lastUsed, which keeps the mesh from being released.
Renderer::GpuMesh* Renderer::gpuMesh(const std::shared_ptr<const Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    it->second->lastUsed = frame_;
    return it->second.get();
  }
  // The upload loop indexes normals and uvs by the position count, so arrays of unequal length
  // must be turned away here.
  if (!mesh->valid() || mesh->indices.empty()) {
    // insert() reports true only the first time, which limits the warning to one per mesh name.
    if (warned_.insert("mesh " + mesh->name).second) {
      debug::warning("Renderer: mesh \"" + mesh->name + "\" is empty or malformed; not drawn");
    }
    return nullptr;
  }
  auto g = std::make_unique<GpuMesh>();
  g->mesh = mesh;
  g->lastUsed = frame_;
  g->indexCount = static_cast<GLsizei>(mesh->indices.size());
  std::vector<float> interleaved;
  interleaved.reserve(mesh->positions.size() * 8);
  for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
    const Vec3& p = mesh->positions[i];
    const Vec3& n = mesh->normals[i];
    const Vec2& t = mesh->uvs[i];
    // Eight floats, 32 bytes, per vertex: position at float 0, normal at 3, uv at 6. The attribute
    // pointers below repeat these offsets.
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
  }
  glGenVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  glGenBuffers(1, &g->vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g->vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)), interleaved.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glGenBuffers(1, &g->indices);
  // The index buffer binding is stored in the vertex array, so it has to be made while that array
  // is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Attributes 3 to 12 advance once per instance: 3-6 model matrix, 7-9 normal matrix, 10 colour,
  // 11 atlas rectangle, 12 glyph box. Only their divisors are fixed here; their pointers depend on
  // where a batch lands in the instance buffer, so flushBatches sets them for each draw.
  for (GLuint a = 3; a <= 12; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  GpuMesh* raw = g.get();
  meshes_[mesh.get()] = std::move(g);
  return raw;
}

// Runs every 60th frame and frees what has been idle for more than 120, so an entry goes 121 to
// 180 frames after its last use. An entry that someone else still holds stays, however long it has
// been idle.
void Renderer::releaseUnusedMeshes() {
  for (auto it = imageTextures_.begin(); it != imageTextures_.end();) {
    if (it->second.pixels.use_count() == 1 && frame_ - it->second.lastUsed > 120) {
      glDeleteTextures(1, &it->second.texture.id);
      it = imageTextures_.erase(it);
    } else {
      ++it;
    }
  }
  // A mesh only the cache still holds, unused for a while, is let go.
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    GpuMesh& m = *it->second;
    if (m.mesh.use_count() == 1 && frame_ - m.lastUsed > 120) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vertices);
      glDeleteBuffers(1, &m.indices);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// The statistics and the frame number move on even when the renderer is not ready; the GL work is
// skipped then.
void Renderer::beginFrame() {
  stats_ = {};
  ++frame_;
  if (!ready_) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width_, height_);
  // glClear obeys the scissor box and the depth mask, so state left over from earlier drawing
  // would clear only part of the frame or leave the old depth values.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const Vec4& c = lighting_.clearColour;
  glClearColor(c.r, c.g, c.b, c.a);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (frame_ % 60 == 0) releaseUnusedMeshes();
}

// Depth-first walk that hands each world matrix down to the children. An inactive or destroyed
// object returns before the recursion, so its whole subtree is skipped.
void Renderer::collect(const SceneObject& object, const Mat4& parentWorld) {
  if (!object.activeInHierarchy() || object.isDestroyed()) return;
  const Mat4 world = affineProduct(parentWorld, object.localMatrix());
  for (const auto& component : object.components()) {
    if (auto* r = as<MeshRenderer>(component.get())) {
      if (r->enabled() && r->visible && r->mesh) addInstance(*r, world);
    } else if (auto* e = as<ParticleEffect>(component.get())) {
      if (e->enabled()) addParticles(*e);
    }
  }
  for (const auto& child : object.children()) collect(*child, world);
}

namespace {

// Writes the floats of one instance. Their order has to match kInstanceFloats and the attribute
// offsets in flushBatches: model at 0, normal matrix at 16, colour at 25, rect at 29, box at 33.
void appendInstance(std::vector<float>& out, const Mat4& model, const Vec4& colour, const Vec4& rect, const Vec4& box) {
  // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a scale
  // of (2, 1, 1) gives normals a factor of (0.5, 1, 1).
  const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
  const float* m = glm::value_ptr(model);
  out.insert(out.end(), m, m + 16);
  const float* n = glm::value_ptr(normal);
  out.insert(out.end(), n, n + 9);
  out.insert(out.end(),
             {colour.r, colour.g, colour.b, colour.a, rect.x, rect.y, rect.z, rect.w, box.x, box.y, box.z, box.w});
}

}  // namespace

// Finds or opens the batch for this key. Slots below batches_.size() are reused from earlier
// frames, and clear() keeps their float storage, so a steady scene allocates little. textureMode
// is not part of the key: the first caller's value stands. Callers append to the returned batch
// before asking for another.
Renderer::Batch& Renderer::batch(GpuMesh* mesh, unsigned textureId, int textureMode, int flags, float distance) {
  const auto key = std::make_tuple(static_cast<const void*>(mesh), textureId, flags);
  auto it = batchIndex_.find(key);
  if (it == batchIndex_.end()) {
    if (batchCount_ == batches_.size()) batches_.emplace_back();
    Batch& b = batches_[batchCount_];
    b.mesh = mesh;
    b.texture = textureId;
    b.textureMode = textureMode;
    b.flags = flags;
    b.nearest = distance;
    b.data.clear();
    it = batchIndex_.emplace(key, batchCount_++).first;
  }
  Batch& b = batches_[it->second];
  b.nearest = std::min(b.nearest, distance);
  return b;
}

// Adds each particle as a camera-facing square, culled on its own. In an id pass it carries the
// colour of the object that owns the effect.
void Renderer::addParticles(const ParticleEffect& effect) {
  if (effect.particles().empty()) return;
  GpuMesh* mesh = gpuMesh(particleMesh_);
  if (!mesh) return;
  for (const Particle& p : effect.particles()) {
    // Written as a negation so that a NaN size is skipped along with zero and negative ones.
    if (!(p.size > 0.0f)) continue;
    const float distance = glm::length(p.position - viewPosition_);
    // p.size serves as the bounding radius. That is generous: the corner of the square lies only
    // about 0.71 of its size from the centre.
    bool outside = glm::dot(p.position - viewPosition_, cameraForward_) - p.size > fogCullDistance_;
    for (const Vec4& plane : frustum_) outside = outside || glm::dot(Vec3(plane), p.position) + plane.w < -p.size;
    if (outside) {
      ++stats_.culledInstances;
      continue;
    }
    // A square facing the camera, turned about the view axis.
    const float a = glm::radians(p.rotation);
    // At a = 90 degrees, right becomes the camera's up and up becomes the camera's negative right:
    // a quarter turn in the view plane.
    const Vec3 right = (std::cos(a) * cameraRight_ + std::sin(a) * cameraUp_) * p.size;
    const Vec3 up = (-std::sin(a) * cameraRight_ + std::cos(a) * cameraUp_) * p.size;
    Mat4 model(1.0f);
    model[0] = Vec4(right, 0.0f);
    model[1] = Vec4(up, 0.0f);
    // The third axis points back at the camera. For an unmirrored camera this makes the
    // determinant negative, so the check below sets kMirrored and the winding is flipped to match.
    model[2] = Vec4(-cameraForward_ * p.size, 0.0f);
    model[3] = Vec4(p.position, 1.0f);
    int flags = kUnlit;
    // Blending would mix neighbouring id colours into values that belong to no object, so the id
    // pass draws everything opaque.
    if (p.colour.a < 0.999f && !idObjects_) flags |= kBlended;
    if (glm::determinant(glm::mat3(model)) < 0.0f) flags |= kMirrored;
    appendInstance(batch(mesh, 0u, kNoTexture, flags, distance).data, model,
                   idObjects_ ? idColour(effect.object()) : p.colour, Vec4(0, 0, 1, 1), Vec4(0, 0, 1, 1));
  }
}

// Culls one mesh, adds its body to a batch and, if it has a glyph, adds a stamp over its faces. In
// an id pass, textures, light, blending and the stamp are left out, and the object's id colour
// replaces the material's.
void Renderer::addInstance(const MeshRenderer& r, const Mat4& world) {
  GpuMesh* mesh = gpuMesh(r.mesh);
  if (!mesh) return;
  const bool idPass = idObjects_ != nullptr;
  const Texture* tex = idPass ? nullptr : texture(r.material.texture);
  int flags = 0;
  if (r.material.unlit || idPass) flags |= kUnlit;
  if (r.material.colour.a < 0.999f && !idPass) flags |= kBlended;
  if (glm::determinant(glm::mat3(world)) < 0.0f) flags |= kMirrored;

  // Bounding sphere against the view volume, and against the fog wall when
  // fog hides everything beyond it.
  const Bounds& bounds = r.mesh->bounds;
  const Vec3 centre = Vec3(world * Vec4(bounds.center(), 1.0f));
  // The longest axis scale keeps the sphere around the mesh under uneven scale. Bounds of (2, 2,
  // 1) have a diagonal of 3; with scale 2 the radius is 1.5 * 2 = 3.
  const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
  const float radius = glm::length(bounds.size()) * 0.5f * scale;
  if (!(scale > 0.0f)) return;
  const float distance = glm::length(centre - viewPosition_);
  for (const Vec4& plane : frustum_) {
    // The planes are normalised and face inward, so this is a distance in world units: the sphere
    // is out once its centre lies more than a radius behind any one plane.
    if (glm::dot(Vec3(plane), centre) + plane.w < -radius) {
      ++stats_.culledInstances;
      return;
    }
  }
  if (glm::dot(centre - viewPosition_, cameraForward_) - radius > fogCullDistance_) {
    ++stats_.culledInstances;
    return;
  }

  Batch& body = batch(mesh, tex ? tex->id : 0u, tex ? kRgbaTexture : kNoTexture, flags, distance);
  appendInstance(body.data, world, idPass ? idColour(r.object()) : r.material.colour, Vec4(0, 0, 1, 1),
                 Vec4(0, 0, 1, 1));

  if (!r.glyph.empty() && fontTexture_[1] && !idPass) {
    const std::u32string chars = decodeUtf8(r.glyph);
    // Only the first character of the string is stamped.
    const Glyph* g = chars.empty() ? nullptr : boldFont_->find(chars.front());
    if (!g) {
      if (warned_.insert("glyph " + r.glyph).second) {
        debug::warning("Renderer: no glyph for \"" + r.glyph + "\" on " + r.object().path());
      }
      return;
    }
    if (g->offsetMax.x <= g->offsetMin.x) return;  // a space
    GpuMesh* decal = gpuMesh(decalMesh_);
    if (!decal) return;
    const Bounds& b = r.mesh->bounds;
    // Stretches the unit decal box over the mesh's bounds, so the stamp follows the object's own
    // transform.
    const Mat4 model = world * glm::translate(Mat4(1.0f), b.center()) * glm::scale(Mat4(1.0f), b.size());
    // Scales atlas pixels to shares of a face. With an ascent of 90 and a descent of -22, 112
    // pixels map to 0.78, so a glyph 56 pixels high takes 0.39 of the face and its box starts at
    // 0.5 - 0.195 = 0.305. Centring goes by the glyph's bitmap, not its baseline.
    const float perPixel = kGlyphFaceShare / (boldFont_->ascent() - boldFont_->descent());
    const Vec2 size = (g->offsetMax - g->offsetMin) * perPixel;
    const Vec4 box(0.5f - size.x * 0.5f, 0.5f - size.y * 0.5f, size.x, size.y);
    const Vec4 rect(g->uvMin.x, g->uvMin.y, g->uvMax.x - g->uvMin.x, g->uvMax.y - g->uvMin.y);
    // The stamp takes lighting and winding from the body, so it is shaded and culled like the face
    // beneath it.
    int decalFlags = kDecal | kBlended | (flags & (kUnlit | kMirrored));
    Batch& stamps = batch(decal, fontTexture_[1], kCoverageTexture, decalFlags, distance);
    appendInstance(stamps.data, model, r.glyphColour, rect, box);
  }
}

// Sets up the per-view culling state, gathers the visible instances and draws them. The camera
// axes, planes and fog limit have to be set before collect(), which reads them through addInstance
// and addParticles.
void Renderer::drawScene(const Scene& scene, const RenderView& view) {
  if (!ready_) return;
  batchCount_ = 0;
  batchIndex_.clear();
  viewPosition_ = view.position;
  // Frustum planes (normals inward, unnormalised w scaled with them).
  const Mat4 m = glm::transpose(view.projection * view.view);
  // The transpose of a rotation is its inverse, so the columns are the camera's right, up and
  // forward axes in world space.
  const glm::mat3 cameraAxes = glm::transpose(glm::mat3(view.view));
  cameraRight_ = cameraAxes[0];
  cameraUp_ = cameraAxes[1];
  cameraForward_ = cameraAxes[2];
  // After the transpose, m[i] is row i of the view-projection matrix. Clip space requires -w <= x
  // <= w, so row 3 plus or minus row 0 gives the left and right planes; rows 1 and 2 give bottom,
  // top, near and far.
  frustum_ = {m[3] + m[0], m[3] - m[0], m[3] + m[1], m[3] - m[1], m[3] + m[2], m[3] - m[2]};
  for (Vec4& plane : frustum_) {
    const float length = glm::length(Vec3(plane));
    if (length > 0.0f) plane /= length;
  }
  const Lighting& l = lighting_;
  // Objects past fogEnd can be skipped only when the fog matches the clear colour; with another
  // colour they would still stand out as silhouettes. Otherwise the limit is infinite and the fog
  // test culls nothing.
  const bool fogHides = l.fogEnd > l.fogStart && glm::length(l.fogColour - Vec3(l.clearColour)) < 1e-3f;
  fogCullDistance_ = fogHides ? l.fogEnd : std::numeric_limits<float>::infinity();
  for (const auto& root : scene.roots()) collect(*root, Mat4(1.0f));
  flushBatches(view);
}

// Uploads all batches into one buffer, then draws them in order. Sorting is by whole batch;
// instances inside a batch keep the order in which the scene was walked.
void Renderer::flushBatches(const RenderView& view) {
  if (batchCount_ == 0) return;
  // Opaque first, then blended far to near, glyph stamps last.
  std::vector<Batch*> order;
  order.reserve(batchCount_);
  for (std::size_t i = 0; i < batchCount_; ++i) order.push_back(&batches_[i]);
  std::stable_sort(order.begin(), order.end(), [](const Batch* a, const Batch* b) {
    const int ka = (a->flags & kDecal) ? 2 : (a->flags & kBlended) ? 1 : 0;
    const int kb = (b->flags & kDecal) ? 2 : (b->flags & kBlended) ? 1 : 0;
    if (ka != kb) return ka < kb;
    if (ka == 1) return a->nearest > b->nearest;
    return false;
  });

  std::size_t total = 0;
  for (const Batch* b : order) total += b->data.size();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  if (total > instanceCapacity_) {
    // Capacity counts floats, not bytes. At least doubling avoids a larger store each time the
    // scene grows a little: from 1000 with 1100 needed, it goes to 2000.
    instanceCapacity_ = std::max(total, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
  } else {
    // Orphan the store so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
  }
  std::vector<std::size_t> offsets;
  offsets.reserve(order.size());
  std::size_t offset = 0;
  for (const Batch* b : order) {
    // Batch starts in floats: after a first batch of 2 instances the next one begins at 74, which
    // is byte 296.
    offsets.push_back(offset);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset * sizeof(float)),
                    static_cast<GLsizeiptr>(b->data.size() * sizeof(float)), b->data.data());
    offset += b->data.size();
  }

  const Mat4 viewProjection = view.projection * view.view;
  // A zero vector cannot be normalised without producing NaN, so it falls back to light shining
  // straight down.
  const Vec3 light = glm::length(lighting_.direction) > 0.0f ? glm::normalize(lighting_.direction) : Vec3(0, -1, 0);
  const bool fog = lighting_.fogEnd > lighting_.fogStart && !idObjects_;
  for (int i = 0; i < 2; ++i) {
    const MeshUniforms& u = meshUniforms_[i];
    glUseProgram(meshPrograms_[i]);
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3f(u.cameraPosition, view.position.x, view.position.y, view.position.z);
    glUniform3f(u.cameraForward, cameraForward_.x, cameraForward_.y, cameraForward_.z);
    glUniform3f(u.lightDirection, light.x, light.y, light.z);
    glUniform3f(u.lightColour, lighting_.colour.r, lighting_.colour.g, lighting_.colour.b);
    glUniform3f(u.ambient, lighting_.ambient.r, lighting_.ambient.g, lighting_.ambient.b);
    glUniform3f(u.fogColour, lighting_.fogColour.r, lighting_.fogColour.g, lighting_.fogColour.b);
    // Fog is switched off by moving its range far beyond any scene, with the end still above the
    // start.
    glUniform2f(u.fog, fog ? lighting_.fogStart : 1e30f, fog ? lighting_.fogEnd : 2e30f);
    glUniform1i(u.texture, 0);
  }
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  // The uniform loop above leaves program 1 in use.
  int current = 1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Batch& b = *order[i];
    const bool blended = b.flags & kBlended;
    const bool decal = b.flags & kDecal;
    // Blended surfaces are still hidden by nearer opaque ones but write no depth, so they do not
    // block what is drawn after them. glClear needs the mask back on, which the end of this
    // function restores.
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    if (blended) {
      glEnable(GL_BLEND);
      // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1
      // gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
      glDisable(GL_BLEND);
    }
    if (decal) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pulls stamps towards the viewer in depth, so they win over the face just beneath them even
      // at a distance.
      glPolygonOffset(-1.0f, -4.0f);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Triangles wound outward appear clockwise in a left-handed view; a
    // mirroring transform turns them round.
    glFrontFace((b.flags & kMirrored) ? GL_CCW : GL_CW);
    const int program = decal ? 1 : 0;
    if (program != current) {
      glUseProgram(meshPrograms_[program]);
      current = program;
    }
    glUniform1i(meshUniforms_[program].unlit, (b.flags & kUnlit) ? 1 : 0);
    glUniform1i(meshUniforms_[program].textureMode, b.textureMode);
    glBindTexture(GL_TEXTURE_2D, b.texture);

    glBindVertexArray(b.mesh->vao);
    // glVertexAttribPointer records whichever array buffer is bound at that moment, and binding a
    // vertex array does not change that binding, so the instance buffer is bound explicitly.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The draw call always starts at instance 0, so the batch is selected by moving the attribute
    // pointers to its first byte.
    const std::size_t base = offsets[i] * sizeof(float);
    for (GLuint c = 0; c < 4; ++c) {
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                            reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    }
    for (GLuint c = 0; c < 3; ++c) {
      glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, kInstanceStride,
                            reinterpret_cast<void*>(base + (16 + c * 3) * sizeof(float)));
    }
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + 25 * sizeof(float)));
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + 29 * sizeof(float)));
    glVertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                          reinterpret_cast<void*>(base + 33 * sizeof(float)));
    const GLsizei count = static_cast<GLsizei>(b.count());
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, count);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::int64_t>(b.mesh->indexCount / 3) * count;
    stats_.meshInstances += count;
  }
  // Puts back the state that later drawing would trip over. Depth testing and face culling stay
  // enabled.
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CCW);
}

// Reads the framebuffer bound at the time, so call it after drawing and before the buffers are
// swapped. GL delivers the bottom row first, while Image stores the top row first, hence the flip.
// Gives an empty image before init().
Image Renderer::readPixels() const {
  if (!ready_) return {};
  Image image(width_, height_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  image.flipRows();
  return image;
}

bool Renderer::screenshot(const std::string& path) const {
  Image image = readPixels();
  if (image.empty()) {
    debug::error("Renderer: no frame to write to " + path);
    return false;
  }
  return writePng(path, image);
}

}  // namespace engine
