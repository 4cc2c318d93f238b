/*
 * play() appends a burst of particles with randomly drawn directions, speeds, lifetimes and
 * colours, and simulate() ages, moves and removes them each frame. Both work on the one particles_
 * list, so bursts may overlap. Once emitted, a particle keeps its own velocity, size and lifetime,
 * but gravity is read from the effect at every step.
 */
#include "engine/anim/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
// Ages are sums of float frame times: a particle due to die after exactly
// its lifetime must not live one frame more.
constexpr float kAgeEpsilon = 1e-5f;

// Two unit vectors completing an orthonormal basis with `axis`.
void basis(const Vec3& axis, Vec3& u, Vec3& v) {
  // A helper nearly parallel to the axis would give a cross product near zero, which cannot be
  // normalized; a steep axis therefore uses x.
  const Vec3 helper = std::fabs(axis.y) < 0.99f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  u = glm::normalize(glm::cross(helper, axis));
  // Already of unit length, provided `axis` is.
  v = glm::cross(axis, u);
}
}  // namespace

void ParticleEffect::play() {
  Runtime* rt = object().runtime();
  if (!rt || !isActiveAndEnabled()) {
    debug::warning("ParticleEffect on " + object().path() + ": play() while not active in a scene; nothing emitted");
    return;
  }
  // A NaN lifetime is refused too; a count of 0 passes and simply adds nothing.
  if (count < 0 || !(lifetime > 0.0f)) {
    debug::warning("ParticleEffect on " + object().path() + ": count " + std::to_string(count) + " and lifetime " +
                   std::to_string(lifetime) + " emit nothing");
    return;
  }
  Random& random = rt->random();
  const SceneObject& o = object();
  const Vec3 origin = o.position();
  Vec3 axis = o.rotation() * direction;
  const float axisLength = glm::length(axis);
  // A zero or non-finite direction falls back to world up.
  axis = axisLength > 1e-6f && std::isfinite(axisLength) ? axis / axisLength : Vec3(0, 1, 0);
  Vec3 u, v;
  basis(axis, u, v);
  // 0 degrees gives 1, a straight line; 180 gives -1, the whole sphere.
  const float cosSpread = std::cos(std::clamp(spreadDegrees, 0.0f, 180.0f) * kPi / 180.0f);
  const Vec4 white(1.0f);

  particles_.reserve(particles_.size() + static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Uniform over the cone's cap: cos(theta) uniform in [cos(spread), 1].
    const float cosTheta = random.range(cosSpread, 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = random.range(0.0f, 2.0f * kPi);
    const Vec3 dir = axis * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;
    Particle p;
    p.position = origin;
    // Variation only slows: speed 4 with variation 0.25 gives 3 to 4.
    p.velocity = dir * (speed * (1.0f - clamp01(speedVariation) * random.value()));
    p.lifetime = lifetime * (1.0f - clamp01(lifetimeVariation) * random.value());
    p.size = size;
    p.rotation = random.range(0.0f, 360.0f);
    p.spin = random.range(-maxSpinDegrees, maxSpinDegrees);
    // An empty list makes no draw, while a list of one colour still does.
    p.colour = colours.empty() ? white : colours[static_cast<std::size_t>(random.range(0, int(colours.size())))];
    particles_.push_back(p);
  }
}

void ParticleEffect::simulate(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  for (Particle& p : particles_) {
    p.age += dt;
    // Velocity changes first, so the move below already includes this step's gravity.
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation = std::fmod(p.rotation + p.spin * dt, 360.0f);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age + kAgeEpsilon >= p.lifetime; }),
                   particles_.end());
}

void ParticleEffect::onFrame() { simulate(runtime().deltaTime()); }

}  // namespace engine
