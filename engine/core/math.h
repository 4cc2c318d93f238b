#pragma once
// Vectors and rotations. World axes: x across, y up, z along; the identity
// rotation faces +z. The world is left-handed as the renderer shows it (a
// rider facing -z has +x on his left), but rotation arithmetic is the same
// either way; only the projection knows the difference.
#include <algorithm>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline Quat identityRotation() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Trigonometry of floats worked out in double precision and rounded once: the
// float functions of the C libraries differ in the last bit now and then (the
// native build's and the browser build's do), and these give the same float
// everywhere, so that a run of the game is the same in both builds.
namespace portable {
float sin(float radians);
float cos(float radians);
float acos(float x);
float atan(float x);
float atan2(float y, float x);
// As glm::angleAxis: `radians` about the unit vector `axis`.
Quat angleAxis(float radians, const Vec3& axis);
// As glm::slerp: along the shorter arc from a to b.
Quat slerp(const Quat& a, const Quat& b, float t);
}  // namespace portable

// Euler angles in degrees, applied about z, then x, then y.
Quat fromEulerDegrees(const Vec3& degrees);
// The inverse of fromEulerDegrees, each angle in [0, 360).
Vec3 toEulerDegrees(const Quat& rotation);

// The world matrices of scene objects are affine (their last row is 0 0 0 1):
// these products leave out the terms that row contributes, a zero or a one,
// and give the same values as the full 4 x 4 products.
// The sums are grouped as glm groups them.
inline Vec3 transformPoint(const Mat4& affine, const Vec3& p) {
  return (Vec3(affine[0]) * p.x + Vec3(affine[1]) * p.y) + (Vec3(affine[2]) * p.z + Vec3(affine[3]));
}
inline Mat4 affineProduct(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int j = 0; j < 4; ++j) r[j] = a[0] * b[j].x + a[1] * b[j].y + a[2] * b[j].z;
  r[3] += a[3];
  return r;
}

inline float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
// Normalised linear interpolation along the shorter arc; t is clamped to 0..1.
Quat nlerp(const Quat& a, const Quat& b, float t);

}  // namespace engine
