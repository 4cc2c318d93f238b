#pragma once
// A burst particle effect (the finish confetti): play() emits `count`
// particles at the object's world position, into a cone around the object's
// `direction` axis; they fall under gravity, spin, and die after their
// lifetime. Draws come from the runtime's seeded random source in a fixed
// order, so a headless run gives the same particles every time. Particles live
// in world space; the renderer reads particles().
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  Vec4 colour{1.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 0.1f;
  // Degrees about the particle's view axis, and degrees per second.
  float rotation = 0.0f;
  float spin = 0.0f;
};

class ParticleEffect : public Cloneable<ParticleEffect, Behaviour> {
 public:
  int count = 100;
  // Seconds; each particle lives lifetime x (1 - lifetimeVariation x a draw in 0..1).
  float lifetime = 2.0f;
  float lifetimeVariation = 0.0f;
  // Units per second; each particle gets speed x (1 - speedVariation x a draw).
  float speed = 5.0f;
  float speedVariation = 0.0f;
  // Emission axis in the object's own axes, and the cone's half angle.
  Vec3 direction{0.0f, 1.0f, 0.0f};
  float spreadDegrees = 30.0f;
  // Units per second squared, along world -y.
  float gravity = 9.81f;
  float size = 0.1f;
  // Each particle spins at up to this many degrees per second, either way.
  float maxSpinDegrees = 360.0f;
  // Each particle takes one of these, drawn at random; none: white.
  std::vector<Vec4> colours;

  // Emits one burst (added to any particles still alive).
  void play();
  // Removes every particle.
  void stop() { particles_.clear(); }
  bool isPlaying() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Ages and moves the particles by dt; onFrame does it with the frame time.
  void simulate(float dt);
  void onFrame() override;

 private:
  std::vector<Particle> particles_;
};

}  // namespace engine
