#pragma once
// Triangle meshes held on the CPU, independent of any graphics API, and the
// procedural shapes the game is built from. All shapes are centred on the
// origin. Triangles are wound so that cross(b - a, c - a) points out of the
// surface; the renderer knows which way that appears on screen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<std::uint32_t> indices;
  Bounds bounds;

  std::size_t vertexCount() const { return positions.size(); }
  std::size_t triangleCount() const { return indices.size() / 3; }
  // Attribute arrays of equal length, whole triangles, every index in range.
  bool valid() const;
  void recomputeBounds();
};

using MeshPtr = std::shared_ptr<const Mesh>;

MeshPtr makeBox(const Vec3& size = Vec3(1.0f));
// A box whose edges and corners are rounded with `radius` (clamped to half
// the smallest side), `segments` steps per quarter circle.
MeshPtr makeRoundedBox(const Vec3& size = Vec3(1.0f), float radius = 0.1f, int segments = 3);
// Upright along y; `height` is the whole length including both caps.
MeshPtr makeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 12, int capRings = 4);
MeshPtr makeCylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);
MeshPtr makeSphere(float radius = 0.5f, int segments = 16, int rings = 12);
// An octahedron with flat faces: tips at +-size.y/2, waist +-size.x/2, +-size.z/2.
MeshPtr makeDiamond(const Vec3& size = Vec3(0.6f, 1.0f, 0.6f));

// A cube that shows a glyph on each of its faces: the body mesh plus the
// glyph (one UTF-8 character) the renderer stamps from its font atlas onto
// the faces of the mesh's bounds (see MeshRenderer::glyph).
struct GlyphCube {
  MeshPtr mesh;
  std::string glyph;
};
GlyphCube makeGlyphCube(std::string glyph, float size = 1.0f, float roundness = 0.08f);

}  // namespace engine
