/*
 * Writes a scene out as JSON lines, or folds its state over many frames into one 64-bit hash. The
 * hash takes in the frame number, then walks the object tree from the roots, passing each parent's
 * path hash and world matrix down so that neither is worked out again from the root. The order of
 * the mixing is part of the result: reordering fields or children gives another hash for the same
 * scene.
 */
#include "app/dump_scene.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace app {

namespace {

constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// The byte is mixed in before the multiplication, as FNV-1a requires, and the unsigned product
// wraps around by design.
std::uint64_t mix(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
  return hash;
}

// Takes all 8 bytes whatever the value: 258 is mixed as 2, 1 and then six zeros.
std::uint64_t mix(std::uint64_t hash, std::int64_t value) {
  // Byte by byte from the lowest, so the hash is the same on every platform.
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xffu)) * kFnvPrime;
  return hash;
}

// 1.2346 becomes 1235, and -0.0004 becomes 0 just as 0.0 does. NaN and infinity have no usable
// llround result, so they share one fixed marker.
std::int64_t rounded(float x) { return std::isfinite(x) ? std::llround(static_cast<double>(x) * 1000.0) : INT64_MIN; }

}  // namespace

void dumpScene(const engine::Scene& scene, std::ostream& out) {
  scene.forEachObject([&](engine::SceneObject& object) {
    const engine::Vec3 p = object.position();
    nlohmann::ordered_json line{{"path", object.path()},
                                {"tag", object.tag()},
                                {"active", object.activeInHierarchy()},
                                {"position", {p.x, p.y, p.z}}};
    if (auto* box = object.getComponent<engine::BoxCollider>()) line["depth"] = box->size().z;
    out << line.dump() << "\n";
  });
  out << std::flush;
}

void SceneHash::fold(const engine::Scene* scene) {
  // Counted and mixed before the null test, so a frame without a scene still changes the hash.
  ++frames_;
  hash_ = mix(hash_, static_cast<std::int64_t>(frames_));
  if (!scene) return;
  // Each object's path and world matrix are worked out from its parent's, as
  // SceneObject::path() and worldMatrix() do: "/" and its name added to the
  // parent's path hash, its local matrix to the parent's world matrix.
  for (const auto& root : scene->roots()) foldObject(*root, 14695981039346656037ull, nullptr);
}

void SceneHash::foldObject(const engine::SceneObject& object, std::uint64_t parentPath,
                           const engine::Mat4* parentWorld) {
  std::uint64_t path = parentPath;
  // A null parentWorld also marks a root, whose path has no leading slash. The separator keeps
  // "a/bc" and "ab/c" apart.
  if (parentWorld) path = mix(path, "/", 1);
  path = mix(path, object.name().data(), object.name().size());
  const engine::Vec3 p =
      parentWorld ? engine::Vec3(*parentWorld * engine::Vec4(object.localPosition(), 1.0f)) : object.localPosition();
  hash_ = mix(hash_, static_cast<std::int64_t>(path));
  hash_ = mix(hash_, object.activeInHierarchy() ? 1 : 0);
  hash_ = mix(hash_, rounded(p.x));
  hash_ = mix(hash_, rounded(p.y));
  hash_ = mix(hash_, rounded(p.z));
  if (object.children().empty()) return;
  // Worked out for objects with children only, since a leaf needs just its position. The recursion
  // borrows the matrix by pointer while this call is still running.
  const engine::Mat4 world = parentWorld ? *parentWorld * object.localMatrix() : object.localMatrix();
  for (const auto& child : object.children()) foldObject(*child, path, &world);
}

std::string SceneHash::line() const {
  // Sixteen hex digits and the closing zero byte; small values are padded with zeros on the left.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash_));
  return std::string("skater: scene hash ") + hex + " over " + std::to_string(frames_) + " frames";
}

}  // namespace app
