/*
 * Builds procedural triangle meshes on the CPU. A shape function clamps its arguments, feeds
 * vertices and index triples to a local Builder and returns the finished mesh as shared and
 * immutable. Round shapes are lists of rings that revolve() sweeps about the y axis, while boxes
 * walk a table of six faces. Builder corrects winding from the normals and drops triangles without
 * area, so the normals have to be right before triangles are added.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Collects vertices and triangles; every triangle is wound to face along its
// vertices' normals, so the shape code below only has to get positions right.
class Builder {
 public:
  explicit Builder(std::string name) { mesh_.name = std::move(name); }

  std::uint32_t vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
    mesh_.positions.push_back(p);
    mesh_.normals.push_back(n);
    mesh_.uvs.push_back(uv);
    return static_cast<std::uint32_t>(mesh_.positions.size() - 1);
  }

  // The cross product of two edges gives the direction the triangle faces as passed; if it opposes
  // the sum of the vertex normals, b and c are swapped. Its squared length is four times the
  // squared area, so the threshold rejects areas below about 5e-8.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3& pa = mesh_.positions[a];
    const Vec3 face = glm::cross(mesh_.positions[b] - pa, mesh_.positions[c] - pa);
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole of a sphere)
    const Vec3 n = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    if (glm::dot(face, n) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  // A grid of (columns + 1) x (rows + 1) vertices already added in row order
  // starting at `first`, joined into quads.
  void grid(std::uint32_t first, int columns, int rows) {
    const std::uint32_t stride = static_cast<std::uint32_t>(columns + 1);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const std::uint32_t i = first + static_cast<std::uint32_t>(r) * stride + static_cast<std::uint32_t>(c);
        // With 4 columns the stride is 5, so the first cell of row 1 joins vertices 5, 6, 11 and
        // 10, counted from first.
        quad(i, i + 1, i + stride + 1, i + stride);
      }
    }
  }

  std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(mesh_.positions.size()); }

  MeshPtr finish() {
    mesh_.recomputeBounds();
    return std::make_shared<const Mesh>(std::move(mesh_));
  }

 private:
  Mesh mesh_;
};

// The six faces of a box: outward normal and the face's up direction; right
// is cross(normal, up), which is the viewer's right when looking at the face
// from outside.
struct Face {
  Vec3 normal;
  Vec3 up;
};
constexpr Face kFaces[6] = {
    {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}}, {{0, -1, 0}, {0, 0, 1}},
};

// Ring of a surface of revolution: height y, radius r, surface normal angle.
struct Ring {
  float y;
  float radius;
  Vec3 normalAt(float angle) const { return Vec3(std::cos(angle) * nr, ny, std::sin(angle) * nr); }
  // Radial and vertical parts of the surface normal: (1, 0) is a straight wall, (0, 1) points
  // straight up.
  float nr;
  float ny;
  float v;
};

// Each ring gets segments + 1 vertices: the last sits where the first does but carries u = 1
// instead of 0, so the texture doesn't run backwards across the seam. A ring of radius 0 collapses
// to a point, and Builder then drops the empty half of each quad that touches it.
void revolve(Builder& b, const std::vector<Ring>& rings, int segments) {
  const std::uint32_t first = b.vertexCount();
  for (const Ring& ring : rings) {
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      b.vertex(Vec3(std::cos(a) * ring.radius, ring.y, std::sin(a) * ring.radius), glm::normalize(ring.normalAt(a)),
               Vec2(static_cast<float>(s) / static_cast<float>(segments), ring.v));
    }
  }
  b.grid(first, segments, static_cast<int>(rings.size()) - 1);
}

}  // namespace

bool Mesh::valid() const {
  if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
  if (indices.size() % 3 != 0) return false;
  return std::all_of(indices.begin(), indices.end(), [&](std::uint32_t i) { return i < positions.size(); });
}

void Mesh::recomputeBounds() {
  if (positions.empty()) {
    bounds = {};
    return;
  }
  bounds.min = bounds.max = positions.front();
  for (const Vec3& p : positions) {
    bounds.min = glm::min(bounds.min, p);
    bounds.max = glm::max(bounds.max, p);
  }
}

MeshPtr makeBox(const Vec3& size) {
  Builder b("Box");
  const Vec3 h = glm::max(size, Vec3(0.0f)) * 0.5f;
  // Faces don't share vertices with their neighbours, so that each keeps its flat normal and its
  // own full texture square: 24 vertices in all.
  for (const Face& f : kFaces) {
    const Vec3 right = glm::cross(f.normal, f.up);
    // The axes are unit vectors along x, y or z, so the dot with their absolute value picks one
    // half extent: for size (2, 4, 6) the +x face has dn 1, dr 3 and du 2.
    const float dn = glm::dot(glm::abs(f.normal), h);
    const float dr = glm::dot(glm::abs(right), h);
    const float du = glm::dot(glm::abs(f.up), h);
    const std::uint32_t i = b.vertex(f.normal * dn - right * dr - f.up * du, f.normal, Vec2(0, 1));
    b.vertex(f.normal * dn + right * dr - f.up * du, f.normal, Vec2(1, 1));
    b.vertex(f.normal * dn + right * dr + f.up * du, f.normal, Vec2(1, 0));
    b.vertex(f.normal * dn - right * dr + f.up * du, f.normal, Vec2(0, 0));
    b.quad(i, i + 1, i + 2, i + 3);
  }
  return b.finish();
}

MeshPtr makeRoundedBox(const Vec3& size, float radius, int segments) {
  const Vec3 h = glm::max(size, Vec3(0.0f)) * 0.5f;
  // A radius still above zero after this clamp means that all three half extents are above zero
  // too, which the divisions by dr and du below depend on.
  radius = std::clamp(radius, 0.0f, std::min({h.x, h.y, h.z}));
  segments = std::clamp(segments, 1, 32);
  if (radius <= 0.0f) return makeBox(size);
  Builder b("RoundedBox");
  const Vec3 inner = h - Vec3(radius);
  // Grid coordinates along one face axis of half extent `e`: the rounded
  // strips get equal angle steps, the flat middle is a single span.
  auto coordinates = [&](float e) {
    const float flat = e - radius;
    std::vector<float> c;
    for (int k = segments; k >= 1; --k) {
      // The tangent turns equal angles into positions on the flat face: with radius 1 and 2
      // segments the offsets are tan(22.5 degrees) = 0.414 and tan(45 degrees) = 1, the last
      // landing on the face's edge.
      c.push_back(-flat - radius * std::tan(0.25f * kPi * static_cast<float>(k) / static_cast<float>(segments)));
    }
    c.push_back(-flat);
    if (flat > 1e-6f) c.push_back(flat);
    for (int k = 1; k <= segments; ++k) {
      c.push_back(flat + radius * std::tan(0.25f * kPi * static_cast<float>(k) / static_cast<float>(segments)));
    }
    return c;
  };
  for (const Face& f : kFaces) {
    const Vec3 right = glm::cross(f.normal, f.up);
    const float dn = glm::dot(glm::abs(f.normal), h);
    const float dr = glm::dot(glm::abs(right), h);
    const float du = glm::dot(glm::abs(f.up), h);
    const std::vector<float> cr = coordinates(dr);
    const std::vector<float> cu = coordinates(du);
    std::uint32_t first = 0;
    bool started = false;
    for (float u : cu) {
      for (float r : cr) {
        const Vec3 p = f.normal * dn + right * r + f.up * u;
        // Clamping to the inner box finds the nearest point of the core; moving out from it by
        // radius along p - core gives the rounded surface. Along the face normal p lies a full
        // radius outside the core, so the difference has a length to normalise by. Adjoining faces
        // arrive at matching positions and normals on their common edge.
        const Vec3 core = glm::clamp(p, -inner, inner);
        const Vec3 n = glm::normalize(p - core);
        const std::uint32_t i =
            b.vertex(core + n * radius, n, Vec2((r / dr + 1.0f) * 0.5f, 1.0f - (u / du + 1.0f) * 0.5f));
        if (!started) first = i, started = true;
      }
    }
    b.grid(first, static_cast<int>(cr.size()) - 1, static_cast<int>(cu.size()) - 1);
  }
  return b.finish();
}

MeshPtr makeCylinder(float radius, float height, int segments) {
  radius = std::max(radius, 0.0f);
  height = std::max(height, 0.0f);
  segments = std::clamp(segments, 3, 256);
  Builder b("Cylinder");
  const float hy = height * 0.5f;
  revolve(b, {{hy, radius, 1, 0, 0}, {-hy, radius, 1, 0, 1}}, segments);
  // The caps have their own rim vertices, since the wall's normals point sideways and sharing them
  // would shade the edge as if it were round.
  for (float side : {1.0f, -1.0f}) {
    const Vec3 n(0, side, 0);
    const std::uint32_t centre = b.vertex(Vec3(0, side * hy, 0), n, Vec2(0.5f));
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      b.vertex(Vec3(std::cos(a) * radius, side * hy, std::sin(a) * radius), n,
               Vec2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
    }
    for (int s = 0; s < segments; ++s) {
      b.triangle(centre, centre + 1 + static_cast<std::uint32_t>(s), centre + 2 + static_cast<std::uint32_t>(s));
    }
  }
  return b.finish();
}

MeshPtr makeSphere(float radius, int segments, int rings) {
  radius = std::max(radius, 0.0f);
  segments = std::clamp(segments, 3, 256);
  rings = std::clamp(rings, 2, 256);
  Builder b("Sphere");
  std::vector<Ring> list;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
    list.push_back({std::cos(phi) * radius, std::sin(phi) * radius, std::sin(phi), std::cos(phi),
                    static_cast<float>(r) / static_cast<float>(rings)});
  }
  revolve(b, list, segments);
  return b.finish();
}

MeshPtr makeCapsule(float radius, float height, int segments, int capRings) {
  radius = std::max(radius, 0.0f);
  // Two caps need at least 2 * radius; at exactly that height half is 0 and the shape is a sphere.
  height = std::max(height, 2.0f * radius);
  segments = std::clamp(segments, 3, 256);
  capRings = std::clamp(capRings, 1, 64);
  Builder b("Capsule");
  const float half = height * 0.5f - radius;
  std::vector<Ring> list;
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    list.push_back({half + std::cos(phi) * radius, std::sin(phi) * radius, std::sin(phi), std::cos(phi), 0});
  }
  for (int r = 0; r <= capRings; ++r) {
    const float phi = 0.5f * kPi + 0.5f * kPi * static_cast<float>(r) / static_cast<float>(capRings);
    list.push_back({-half + std::cos(phi) * radius, std::sin(phi) * radius, std::sin(phi), std::cos(phi), 0});
  }
  // v follows height, not angle: with radius 0.5 and height 2 it is 0 at y = 1, 0.25 where cap
  // meets wall at y = 0.5, and 1 at y = -1.
  for (Ring& ring : list) ring.v = height > 0.0f ? 0.5f - ring.y / height : 0.0f;
  revolve(b, list, segments);
  return b.finish();
}

MeshPtr makeDiamond(const Vec3& size) {
  Builder b("Diamond");
  const Vec3 h = glm::max(size, Vec3(0.0f)) * 0.5f;
  const Vec3 tips[2] = {{0, h.y, 0}, {0, -h.y, 0}};
  const Vec3 waist[4] = {{h.x, 0, 0}, {0, 0, h.z}, {-h.x, 0, 0}, {0, 0, -h.z}};
  for (const Vec3& tip : tips) {
    for (int i = 0; i < 4; ++i) {
      const Vec3& p = waist[i];
      const Vec3& q = waist[(i + 1) % 4];
      Vec3 n = glm::cross(q - p, tip - p);
      // The origin is the centre of the shape, so an outward normal has a positive dot with the
      // sum of the face's corners.
      if (glm::dot(n, p + q + tip) < 0.0f) n = -n;
      n = glm::dot(n, n) > 0.0f ? glm::normalize(n) : Vec3(0, 1, 0);
      const std::uint32_t a = b.vertex(p, n, Vec2(0, 1));
      const std::uint32_t c = b.vertex(q, n, Vec2(1, 1));
      const std::uint32_t t = b.vertex(tip, n, Vec2(0.5f, 0));
      b.triangle(a, c, t);
    }
  }
  return b.finish();
}

GlyphCube makeGlyphCube(std::string glyph, float size, float roundness) {
  const Vec3 s(std::max(size, 0.0f));
  MeshPtr mesh = roundness > 0.0f ? makeRoundedBox(s, roundness * size, 2) : makeBox(s);
  return {std::move(mesh), std::move(glyph)};
}

}  // namespace engine
