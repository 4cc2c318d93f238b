#pragma once
// What else stands in the corridor, as templates level records place:
// obstacles tagged "Engel", which crash the rider, and soft things tagged
// "Boy", which only make a sound when he rides through them. Each carries
// its collider on its own (tagged) object and stands on y = 0 at its origin.
#include <string>

#include "engine/core/object.h"

namespace game::content {

struct PlacedKind {
  const char* name;
  float width;  // across the track (x), the collider's size
  float depth;  // along it (z)
};
// Obstacles: solid boxes the rider crashes into.
inline constexpr PlacedKind kObstacleKinds[] = {
    {"Bin", 0.7f, 0.7f},       {"WetFloorSign", 0.7f, 0.5f}, {"LockerDoor", 2.1f, 0.9f},
    {"ChairRow", 2.5f, 0.55f}, {"BoxStack", 1.1f, 1.0f},
};
// "Boy" things: triggers that sound as the rider passes through them.
inline constexpr PlacedKind kSoftKinds[] = {{"Balloons", 1.2f, 0.6f}, {"Streamers", 2.6f, 0.3f}};

// A template by one of the names above, or nullptr (logged).
engine::ObjectPtr makeObstacle(const std::string& name);

}  // namespace game::content
