/*
 * Holds timed input events and hands them to Input when they fall due. The builder methods all
 * store through add; Input calls poll at the start of each frame, which queues the due events and
 * keeps the rest for later.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// Seconds are compared with a little slack: a sum of frame times in floats
// falls just short of the round number it should reach.
constexpr double kTimeEpsilon = 1e-5;

bool due(const At& when, std::uint64_t frame, double time) {
  switch (when.kind) {
    case At::Kind::Next:
      return true;
    case At::Kind::Seconds:
      // With a target of 0.1, a summed time of 0.099999 counts as reached instead of slipping a
      // whole frame.
      return time + kTimeEpsilon >= when.time;
    case At::Kind::Frame:
      // Uses >= so that an event added after its frame has passed still fires at the next poll
      // rather than waiting forever.
      return frame >= when.frameNumber;
  }
  return true;
}
}  // namespace

ScriptedInput& ScriptedInput::add(At when, const InputEvent& event) {
  // A NaN or positive infinite time would never fall due, leaving the event pending for good.
  if (when.kind == At::Kind::Seconds && !std::isfinite(when.time)) {
    debug::warning("ScriptedInput: event time is not a number; the event is dropped");
    return *this;
  }
  events_.push_back({when, event});
  return *this;
}

ScriptedInput& ScriptedInput::down(At when, int id, Vec2 position) {
  return add(when, {InputEvent::Type::PointerDown, id, position, Key::Left, 0.0f});
}
ScriptedInput& ScriptedInput::move(At when, int id, Vec2 position) {
  return add(when, {InputEvent::Type::PointerMove, id, position, Key::Left, 0.0f});
}
ScriptedInput& ScriptedInput::up(At when, int id, Vec2 position) {
  return add(when, {InputEvent::Type::PointerUp, id, position, Key::Left, 0.0f});
}
ScriptedInput& ScriptedInput::key(At when, Key k, bool pressed) {
  return add(when, {pressed ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp, 0, Vec2(0.0f), k, 0.0f});
}
ScriptedInput& ScriptedInput::axis(At when, float horizontal) {
  return add(when, {InputEvent::Type::Axis, 0, Vec2(0.0f), Key::Left, horizontal});
}

// For example, drag(1, 0, {300, 100}, {400, 100}, 2) presses in frame 1, moves to x 350 in frame 2
// and 400 in frame 3, and releases in frame 4. With steps at 0 or below there are no moves, the
// division by n is never reached, and the release follows one frame after the press.
ScriptedInput& ScriptedInput::drag(std::uint64_t firstFrame, int id, Vec2 from, Vec2 to, int steps, bool release) {
  down(At::frame(firstFrame), id, from);
  const int n = std::max(steps, 0);
  for (int i = 1; i <= n; ++i) {
    move(At::frame(firstFrame + static_cast<std::uint64_t>(i)), id, from + (to - from) * (float(i) / float(n)));
  }
  if (release) up(At::frame(firstFrame + static_cast<std::uint64_t>(n) + 1), id, to);
  return *this;
}

void ScriptedInput::poll(Input& input, std::uint64_t frame, double time) {
  std::vector<Timed> later;
  std::vector<Timed> now;
  // Splitting in one pass keeps insertion order in both lists. Events that fall due together are
  // queued in the order they were added, even if their due times differ.
  for (Timed& t : events_) (due(t.when, frame, time) ? now : later).push_back(t);
  events_.swap(later);
  for (const Timed& t : now) input.queue(t.event);
}

}  // namespace engine
