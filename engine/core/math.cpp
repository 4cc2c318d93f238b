#include "engine/core/math.h"

#include <cmath>

namespace engine {

namespace portable {

float sin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
float cos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float atan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }
float atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }

Quat angleAxis(float radians, const Vec3& axis) {
  const float half = radians * 0.5f;
  return Quat(cos(half), axis * sin(half));
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  Quat end = b;
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.0f) {
    end = -b;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 1.0f - glm::epsilon<float>()) {
    return Quat(glm::mix(a.w, end.w, t), glm::mix(a.x, end.x, t), glm::mix(a.y, end.y, t), glm::mix(a.z, end.z, t));
  }
  const float angle = acos(cosTheta);
  return (sin((1.0f - t) * angle) * a + sin(t * angle) * end) / sin(angle);
}

}  // namespace portable

Quat fromEulerDegrees(const Vec3& degrees) {
  // A turn of zero is the identity, and a product with the identity is the
  // other factor: leaving those out saves their sine and cosine (most poses
  // turn about one or two axes) and gives the same rotation.
  const Vec3 r = glm::radians(degrees);
  Quat q = identityRotation();
  bool any = false;
  auto then = [&](float radians, const Vec3& axis) {
    if (radians == 0.0f) return;
    const Quat turn = portable::angleAxis(radians, axis);
    q = any ? q * turn : turn;
    any = true;
  };
  then(r.y, Vec3(0, 1, 0));
  then(r.x, Vec3(1, 0, 0));
  then(r.z, Vec3(0, 0, 1));
  return q;
}

Vec3 toEulerDegrees(const Quat& q) {
  // Rotation matrix of q, then the y-x-z decomposition.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  Vec3 deg = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    deg[i] = std::fmod(deg[i], 360.0f);
    if (deg[i] < 0) deg[i] += 360.0f;
    if (deg[i] >= 360.0f) deg[i] -= 360.0f;
  }
  return deg;
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  Quat end = glm::dot(a, b) < 0.0f ? -b : b;
  Quat q = a * (1.0f - t) + end * t;
  return glm::normalize(q);
}

}  // namespace engine
