#pragma once
// Small helpers for building object hierarchies out of shared shapes.
#include <string>

#include "engine/core/object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"

namespace game::content::parts {

// Shapes are made once per size and shared by every object that shows them,
// so the renderer draws them together.
engine::MeshPtr box(const engine::Vec3& size);
engine::MeshPtr roundedBox(const engine::Vec3& size, float radius);
engine::MeshPtr cylinder(float radius, float height);
engine::MeshPtr capsule(float radius, float height);
engine::MeshPtr sphere(float radius);
engine::MeshPtr diamond(const engine::Vec3& size);

// A new empty child of `parent` at a local position.
engine::SceneObject& child(engine::SceneObject& parent, std::string name, const engine::Vec3& localPosition,
                           std::string tag = "Untagged");
// A child that shows a mesh.
engine::SceneObject& visual(engine::SceneObject& parent, std::string name, engine::MeshPtr mesh,
                            const engine::Material& material, const engine::Vec3& localPosition,
                            const engine::Quat& localRotation = engine::identityRotation());
// A child showing a box of `size` with a solid box collider of the same size.
engine::SceneObject& solidBox(engine::SceneObject& parent, std::string name, const engine::Vec3& size,
                              const engine::Material& material, const engine::Vec3& localPosition);
// A line of signs, one character of `text` (UTF-8) stamped in `ink` on each
// square plate of `size` x `size` x `thickness`, centred on `localPosition`;
// a space leaves a gap. It reads left to right on the +z face of
// `localRotation`, upright (its +y up), as letter cubes read to the rider.
void signText(engine::SceneObject& parent, const std::string& text, float size, float thickness,
              const engine::Material& plate, const engine::Vec4& ink, const engine::Vec3& localPosition,
              const engine::Quat& localRotation = engine::identityRotation());
// A trigger box collider of `size` on `object`, taking up `size.z` from the
// origin toward -z (its depth) and standing on y = `baseY`; met only by
// triggers that meet by bounds.
void depthTrigger(engine::SceneObject& object, const engine::Vec3& size, float baseY = 0.0f);

}  // namespace game::content::parts
