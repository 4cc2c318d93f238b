#pragma once
// The scene as data, for level designers and tests.
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/core/math.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace app {

// One JSON line per object, parents before children and children in their
// order, with its path (names from the root joined by "/"), tag, active flag
// (in the hierarchy), world position and, when it has a box collider, its
// depth (the collider's z size).
void dumpScene(const engine::Scene& scene, std::ostream& out);

// The scene's state folded into one number frame after frame: each fold adds
// every object of the scene, parents before children, with its path, whether
// it is active in the hierarchy and its world position rounded to a
// thousandth of a unit. Two runs with the same hash went through the same
// states (FNV-1a, 64 bits).
class SceneHash {
 public:
  // After a frame; no scene adds a mark of its own.
  void fold(const engine::Scene* scene);
  std::uint64_t value() const { return hash_; }
  std::uint64_t frames() const { return frames_; }
  // "skater: scene hash 0123456789abcdef over N frames"
  std::string line() const;

 private:
  void foldObject(const engine::SceneObject& object, std::uint64_t parentPath, const engine::Mat4* parentWorld);

  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t frames_ = 0;
};

}  // namespace app
