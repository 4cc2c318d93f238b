#pragma once
// The renderer: OpenGL ES 3.0 (WebGL 2) drawing of a scene's meshes from its
// main camera, lit by one directional light with ambient light and distance
// fog, followed by the UI pass. Meshes that share a mesh and a material kind
// (texture, lit or unlit, opaque or blended) go out as one instanced draw.
// Particles of ParticleEffects are drawn as unlit squares facing the camera.
//
// Needs a current GL ES 3 context (see engine/window) before init().
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

class Scene;
class Runtime;
class SceneObject;
class UiImage;
class ParticleEffect;
class Text;
struct Sprite;

// A UI quad in an object's local space (canvas units, y up); v runs down.
struct UiQuad {
  Vec2 min{0.0f};
  Vec2 max{0.0f};
  Vec2 uvMin{0.0f};
  Vec2 uvMax{1.0f};
};

// Where the 3D pass looks from. The world is left-handed on screen: the view
// space has x to the right, y up and z forward, so a camera facing -z shows
// +x on its left.
struct RenderView {
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Vec3 position{0.0f};
};

// A perspective view from a camera pose; fovY in degrees.
RenderView perspectiveView(const Vec3& position, const Quat& rotation, float fovYDegrees, float aspect, float nearClip,
                           float farClip);

struct Lighting {
  // The direction the light travels in (normalised on use).
  Vec3 direction{0.35f, -1.0f, -0.45f};
  Vec3 colour{0.75f};
  Vec3 ambient{0.5f};
  Vec3 fogColour{0.78f, 0.86f, 0.95f};
  // Linear fog by depth along the view axis between these distances;
  // fogEnd <= fogStart turns it off.
  float fogStart = 35.0f;
  float fogEnd = 110.0f;
  Vec4 clearColour{0.78f, 0.86f, 0.95f, 1.0f};
};

struct RenderStats {
  int drawCalls = 0;
  std::int64_t triangles = 0;
  int meshInstances = 0;
  // Left out: outside the view, or entirely inside the fog where it matches
  // the clear colour.
  int culledInstances = 0;
  int uiQuads = 0;
};

// What one scene object shows in a frame (see Renderer::objectCoverage).
struct ObjectCoverage {
  const SceneObject* object = nullptr;
  int pixels = 0;
  // Bounds of its visible pixels, from the top-left corner.
  Vec2 min{0.0f};
  Vec2 max{0.0f};
};

class Renderer {
 public:
  // Fonts and texture files are looked up under assetRoot.
  explicit Renderer(std::string assetRoot = "assets");
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Loads GL, compiles the shaders and loads the fonts. False (logged) when
  // there is no usable context; the renderer then draws nothing.
  bool init();
  bool ready() const { return ready_; }

  // Size of the drawable in pixels.
  void resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }

  Lighting& lighting() { return lighting_; }
  const Lighting& lighting() const { return lighting_; }

  // A texture that materials and sprites name; replaces one of the same
  // name. Textures added before init() are uploaded by it.
  void addTexture(const std::string& name, const Image& image);

  // The frame as the game shows it: clear, the 3D pass of the open and the
  // surviving scene from the main camera (Camera::main, engine/render/camera.h), then
  // the UI pass.
  void render(const Runtime& runtime);
  // The UI pass alone: the canvases of the runtime's UiSystem, in its draw
  // order, scaled from its screen size to the drawable. Buttons held by an
  // Input pointer look pressed; non-interactable ones look faded.
  void drawUi(const Runtime& runtime);

  // The parts, for tools and tests: beginFrame clears and resets the
  // counters; drawScene adds one scene's meshes seen from `view`.
  void beginFrame();
  void drawScene(const Scene& scene, const RenderView& view);

  // Counters of the last frame (since beginFrame).
  const RenderStats& stats() const { return stats_; }

  // The current back buffer, rows top to bottom. Call before the swap.
  Image readPixels() const;
  bool screenshot(const std::string& path) const;

  // The object-id pass: the frame of render() drawn again offscreen with
  // every mesh, particle, image and text in a flat colour naming its object,
  // then read back: one entry for each object with a visible pixel, after
  // occlusion (blended meshes count as solid). Glyph stamps count as their
  // cube. The back buffer and the counters are left as they were.
  std::vector<ObjectCoverage> objectCoverage(const Runtime& runtime);

  // The glyph atlases (empty ones before init or when a font file is missing).
  const FontAtlas& font(bool bold = false) const { return bold ? *boldFont_ : *regularFont_; }

 private:
  struct GpuMesh;
  struct Texture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
  };
  struct Instance;
  struct Batch;

  void collect(const SceneObject& object, const Mat4& parentWorld);
  void addInstance(const MeshRenderer& renderer, const Mat4& world);
  void addParticles(const ParticleEffect& effect);
  Batch& batch(GpuMesh* mesh, unsigned texture, int textureMode, int flags, float distance);
  GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& mesh);
  const Texture* texture(const std::string& name);
  unsigned upload(const Image& image, bool mipmaps);
  void flushBatches(const RenderView& view);
  void releaseUnusedMeshes();
  void releaseGl();
  struct SpriteTexture {
    Texture texture;
    Vec4 border{0.0f};  // sliced edges in sprite pixels: left, bottom, right, top
    bool shared = false;
    std::shared_ptr<const Image> pixels;
    std::uint64_t lastUsed = 0;
  };
  struct UiBatch {
    unsigned texture;
    std::size_t first;
    std::size_t quads;
  };
  bool initUi();
  void releaseUi();
  const SpriteTexture* spriteTexture(const Sprite& sprite);
  void addImage(const SceneObject& object, const UiImage& image, const Vec4& tint, Vec2 toPixels);
  void addText(const SceneObject& object, const Text& text, Vec2 toPixels);
  void addUiQuad(const Mat4& world, const UiQuad& quad, const Vec4& colour, unsigned texture, Vec2 toPixels);
  void flushUi();
  void drawFrame(const Runtime& runtime);
  Vec4 idColour(const SceneObject& object);
  unsigned uploadCoverage(const FontAtlas& font);

  std::string assetRoot_;
  bool ready_ = false;
  int width_ = 1;
  int height_ = 1;
  Lighting lighting_;
  RenderStats stats_;

  // Meshes, and glyph stamps.
  unsigned meshPrograms_[2] = {0, 0};
  struct MeshUniforms {
    int viewProjection, cameraPosition, cameraForward, lightDirection, lightColour, ambient, fogColour, fog, texture,
        textureMode, unlit;
  };
  MeshUniforms meshUniforms_[2]{};
  unsigned instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;
  unsigned fontTexture_[2] = {0, 0};
  std::shared_ptr<const FontAtlas> regularFont_ = std::make_shared<FontAtlas>();
  std::shared_ptr<const FontAtlas> boldFont_ = std::make_shared<FontAtlas>();

  std::map<const Mesh*, std::unique_ptr<GpuMesh>> meshes_;
  std::shared_ptr<const Mesh> decalMesh_;
  std::shared_ptr<const Mesh> particleMesh_;
  Vec3 cameraRight_{1, 0, 0};
  Vec3 cameraUp_{0, 1, 0};
  Vec3 cameraForward_{0, 0, 1};
  std::unordered_map<std::string, Texture> textures_;
  std::unordered_map<std::string, bool> missingTextures_;
  std::map<std::string, Image> pendingTextures_;
  // Things already warned about once.
  std::set<std::string> warned_;

  std::vector<Batch> batches_;
  std::size_t batchCount_ = 0;
  Vec3 viewPosition_{0.0f};
  std::array<Vec4, 6> frustum_{};
  float fogCullDistance_ = 0.0f;
  std::map<std::tuple<const void*, unsigned, int>, std::size_t> batchIndex_;
  std::uint64_t frame_ = 0;
  bool warnedNoCamera_ = false;

  unsigned uiProgram_ = 0;
  int uiScreenUniform_ = -1;
  int uiCoverageUniform_ = -1;
  int uiIdPassUniform_ = -1;
  // While the id pass runs: the objects drawn, numbered from 1.
  std::vector<const SceneObject*>* idObjects_ = nullptr;
  std::map<const SceneObject*, std::uint32_t> idNumbers_;
  unsigned idFramebuffer_ = 0;
  unsigned idColourBuffer_ = 0;
  unsigned idDepthBuffer_ = 0;
  int idWidth_ = 0;
  int idHeight_ = 0;
  unsigned uiVao_ = 0;
  unsigned uiVertexBuffer_ = 0;
  unsigned uiIndexBuffer_ = 0;
  std::size_t uiIndexCapacity_ = 0;
  unsigned whiteTexture_ = 0;
  std::vector<float> uiVertices_;
  std::vector<UiBatch> uiBatches_;
  std::size_t uiQuadCount_ = 0;
  std::unordered_map<std::string, SpriteTexture> sprites_;
  std::map<const Image*, SpriteTexture> imageTextures_;
};

}  // namespace engine
