#pragma once
// The scene as data, for level designers and tests: one JSON line per object,
// parents before children and children in their order, with its path (names
// from the root joined by "/"), tag, active flag (in the hierarchy), world
// position and, when it has a box collider, its depth (the collider's z size).
#include <ostream>

namespace engine {
class Scene;
}

namespace app {

void dumpScene(const engine::Scene& scene, std::ostream& out);

}  // namespace app
