#include "app/dump_scene.h"

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace app {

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

}  // namespace app
