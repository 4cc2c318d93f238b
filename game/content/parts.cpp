/*
 * Makes shared meshes and hangs them in object hierarchies. Each shape function asks a cache keyed
 * by its dimensions, so equal sizes share one mesh. The object helpers build on one another: child
 * makes and places an object, visual adds a renderer to it, solidBox adds a collider to that, and
 * signText lays out a row of visuals. depthTrigger instead adds its collider to an object the
 * caller already has.
 */
#include "game/content/parts.h"

#include <array>
#include <map>
#include <vector>

#include "engine/core/text.h"
#include "engine/physics/physics.h"

namespace game::content::parts {

namespace {
using Key = std::array<float, 5>;

// Sizes are compared as exact floats, so values that differ in the last bit get separate meshes.
// The kind overwrites the key's last slot, which leaves callers four for dimensions. The map holds
// its meshes for the rest of the run, and a change to one would show on every object using it.
template <class Make>
engine::MeshPtr cached(int kind, Key key, Make make) {
  static std::map<Key, engine::MeshPtr> cache;
  key[4] = static_cast<float>(kind);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  engine::MeshPtr mesh = make();
  cache.emplace(key, mesh);
  return mesh;
}
}  // namespace

engine::MeshPtr box(const engine::Vec3& s) {
  return cached(0, {s.x, s.y, s.z, 0.0f, 0.0f}, [&] { return engine::makeBox(s); });
}
engine::MeshPtr roundedBox(const engine::Vec3& s, float radius) {
  return cached(1, {s.x, s.y, s.z, radius, 0.0f}, [&] { return engine::makeRoundedBox(s, radius, 2); });
}
engine::MeshPtr cylinder(float radius, float height) {
  // The 12 is the same for every call and so is left out of the key; made a parameter, it would
  // need a slot there, or the first caller's mesh would serve every other value.
  return cached(2, {radius, height, 0.0f, 0.0f, 0.0f}, [&] { return engine::makeCylinder(radius, height, 12); });
}
engine::MeshPtr capsule(float radius, float height) {
  return cached(3, {radius, height, 0.0f, 0.0f, 0.0f}, [&] { return engine::makeCapsule(radius, height, 10, 3); });
}
engine::MeshPtr sphere(float radius) {
  return cached(4, {radius, 0.0f, 0.0f, 0.0f, 0.0f}, [&] { return engine::makeSphere(radius, 12, 8); });
}
engine::MeshPtr diamond(const engine::Vec3& s) {
  return cached(5, {s.x, s.y, s.z, 0.0f, 0.0f}, [&] { return engine::makeDiamond(s); });
}

engine::SceneObject& child(engine::SceneObject& parent, std::string name, const engine::Vec3& localPosition,
                           std::string tag) {
  engine::ObjectPtr object = engine::SceneObject::create(std::move(name), std::move(tag));
  object->setParent(&parent, false);
  object->setLocalPosition(localPosition);
  // The local pointer ends here, so the reference stays valid through the parent's hold on its
  // child.
  return *object;
}

engine::SceneObject& visual(engine::SceneObject& parent, std::string name, engine::MeshPtr mesh,
                            const engine::Material& material, const engine::Vec3& localPosition,
                            const engine::Quat& localRotation) {
  engine::SceneObject& object = child(parent, std::move(name), localPosition);
  object.setLocalRotation(localRotation);
  object.addComponent<engine::MeshRenderer>(std::move(mesh), material);
  return object;
}

engine::SceneObject& solidBox(engine::SceneObject& parent, std::string name, const engine::Vec3& size,
                              const engine::Material& material, const engine::Vec3& localPosition) {
  engine::SceneObject& object = visual(parent, std::move(name), box(size), material, localPosition);
  object.addComponent<engine::BoxCollider>().setSize(size);
  return object;
}

void signText(engine::SceneObject& parent, const std::string& text, float size, float thickness,
              const engine::Material& plate, const engine::Vec4& ink, const engine::Vec3& localPosition,
              const engine::Quat& localRotation) {
  const std::vector<std::string> characters = engine::splitCharacters(text);
  // Read from its +z side, looking toward -z, the text runs toward -x.
  const float step = size * 1.08f;
  // Half the distance between the outer centres: three characters of size 1 start at x = 1.08 and
  // go on at 0 and -1.08.
  float x = 0.5f * step * static_cast<float>(characters.size() - 1);
  for (const std::string& c : characters) {
    if (c != " ") {
      engine::SceneObject& sign = visual(parent, "Sign" + c, box({size, size, thickness}), plate,
                                         localPosition + localRotation * engine::Vec3(x, 0.0f, 0.0f), localRotation);
      auto& renderer = *sign.getComponent<engine::MeshRenderer>();
      renderer.glyph = c;
      renderer.glyphColour = ink;
    }
    // Runs for spaces too, which is what leaves their gap.
    x -= step;
  }
}

void depthTrigger(engine::SceneObject& object, const engine::Vec3& size, float baseY) {
  auto& collider = object.addComponent<engine::BoxCollider>();
  collider.setSize(size);
  // A size of (8, 3, 10) on baseY 0 is centred at (0, 1.5, -5) and so reaches from z = 0 to -10.
  collider.setCenter({0.0f, baseY + size.y * 0.5f, -size.z * 0.5f});
  collider.setTrigger(true);
  // Only the cleaner volume, which meets by bounds, needs to see it: the
  // rider and the people walking inside it all along never test it.
  collider.setMetOnlyByBounds(true);
}

}  // namespace game::content::parts
