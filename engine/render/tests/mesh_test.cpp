#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace engine {
namespace {

struct Shape {
  const char* name;
  std::function<MeshPtr()> make;
  Vec3 size;      // expected extent of the bounds
  double volume;  // expected enclosed volume
  double tolerance;
};

constexpr double kPi = 3.14159265358979323846;

double enclosedVolume(const Mesh& m) {
  double v = 0.0;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const glm::dvec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
                     c = m.positions[m.indices[i + 2]];
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return v;
}

// Every edge, keyed by its rounded end positions, belongs to exactly two
// triangles running it in opposite directions: the surface is closed and
// consistently wound.
::testing::AssertionResult closedSurface(const Mesh& m) {
  auto key = [&](std::uint32_t i) {
    const Vec3 p = m.positions[i] * 1e4f;
    return std::make_tuple(std::lround(p.x), std::lround(p.y), std::lround(p.z));
  };
  std::map<std::pair<std::tuple<long, long, long>, std::tuple<long, long, long>>, int> edges;
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) {
      const auto a = key(m.indices[t + e]), b = key(m.indices[t + (e + 1) % 3]);
      if (a == b) continue;
      ++edges[{a, b}];
    }
  }
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    if (count != 1 || reverse == edges.end() || reverse->second != 1) {
      return ::testing::AssertionFailure() << "open or doubled edge, count " << count;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Mesh, ProceduralShapesAreClosedOutwardAndSized) {
  const double r = 0.5, h = 2.0;
  const std::vector<Shape> shapes = {
      {"box", [] { return makeBox(Vec3(2, 1, 3)); }, Vec3(2, 1, 3), 6.0, 1e-4},
      {"rounded box", [] { return makeRoundedBox(Vec3(2, 1, 3), 0.25f, 4); }, Vec3(2, 1, 3),
       // inner box swept by a sphere: abc + 2r(ab + bc + ca) + pi r^2 (a + b + c) + 4/3 pi r^3
       1.5 * 0.5 * 2.5 + 0.5 * 5.75 + kPi * 0.0625 * 4.5 + 4.0 / 3.0 * kPi * 0.015625, 0.02},
      {"cylinder", [] { return makeCylinder(0.5f, 2.0f, 64); }, Vec3(1, 2, 1), kPi * r * r * h, 0.01},
      {"sphere", [] { return makeSphere(0.5f, 48, 32); }, Vec3(1, 1, 1), 4.0 / 3.0 * kPi * r * r * r, 0.01},
      {"capsule", [] { return makeCapsule(0.5f, 2.0f, 48, 16); }, Vec3(1, 2, 1),
       kPi * r * r * (h - 2 * r) + 4.0 / 3.0 * kPi * r * r * r, 0.01},
      {"diamond", [] { return makeDiamond(Vec3(1, 2, 1)); }, Vec3(1, 2, 1), 4.0 / 3.0 * 0.5 * 1.0 * 0.5, 1e-4},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    const MeshPtr mesh = s.make();
    ASSERT_TRUE(mesh->valid());
    ASSERT_GT(mesh->triangleCount(), 0u);
    EXPECT_NEAR(glm::length(mesh->bounds.size() - s.size), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::length(mesh->bounds.center()), 0.0f, 1e-4f);
    EXPECT_TRUE(closedSurface(*mesh));
    // Positive volume means the triangles face outward.
    EXPECT_NEAR(enclosedVolume(*mesh), s.volume, s.volume * s.tolerance);
    for (std::size_t i = 0; i < mesh->vertexCount(); ++i) {
      ASSERT_NEAR(glm::length(mesh->normals[i]), 1.0f, 1e-4f);
      // Convex shapes: every normal points away from the centre.
      ASSERT_GT(glm::dot(mesh->normals[i], mesh->positions[i]), -1e-5f);
    }
  }
}

TEST(Mesh, RoundedBoxClampsRadiusAndKeepsFlatFaces) {
  // A radius past half the smallest side becomes that half: a flat slab of
  // rounded edges, still closed and inside the requested size.
  const MeshPtr m = makeRoundedBox(Vec3(1, 0.2f, 1), 5.0f, 3);
  ASSERT_TRUE(m->valid());
  EXPECT_TRUE(closedSurface(*m));
  EXPECT_NEAR(m->bounds.size().y, 0.2f, 1e-5f);
  EXPECT_NEAR(m->bounds.size().x, 1.0f, 1e-5f);
  // The face centre of an ordinary rounded box is flat, facing straight out.
  const MeshPtr r = makeRoundedBox(Vec3(1), 0.1f, 3);
  bool found = false;
  for (std::size_t i = 0; i < r->vertexCount(); ++i) {
    if (std::abs(r->positions[i].z - 0.5f) < 1e-5f && std::abs(r->positions[i].x) < 0.41f &&
        std::abs(r->positions[i].y) < 0.41f) {
      EXPECT_NEAR(r->normals[i].z, 1.0f, 1e-5f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(Mesh, GlyphCubeCarriesItsGlyphAndDegenerateSizesStayValid) {
  const GlyphCube cube = makeGlyphCube("Ş", 1.0f);
  EXPECT_EQ(cube.glyph, "Ş");
  ASSERT_TRUE(cube.mesh);
  EXPECT_NEAR(cube.mesh->bounds.size().x, 1.0f, 1e-5f);

  for (const MeshPtr& m :
       {makeBox(Vec3(-1)), makeSphere(-2.0f, 1, 0), makeCapsule(1.0f, 0.5f, 2, 0), makeCylinder(0.5f, 1.0f, 1)}) {
    EXPECT_TRUE(m->valid()) << m->name;
  }
  // A capsule shorter than its two caps is a sphere.
  EXPECT_NEAR(makeCapsule(1.0f, 0.5f)->bounds.size().y, 2.0f, 1e-5f);
}

}  // namespace
}  // namespace engine
