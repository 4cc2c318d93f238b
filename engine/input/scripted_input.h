#pragma once
// A scripted input source: pointer, key and axis events at given times or
// frames, for tests and the autoplay. Events falling due in the same frame are
// applied in the order they were added. Events added without a time ("live")
// are applied at the start of the next frame's input stage, which lets a bot
// decide each frame what to press next.
//
//   auto script = std::make_shared<ScriptedInput>();
//   script->down(At::frame(1), 0, {360, 200});
//   script->move(At::seconds(0.5), 0, {480, 200});
//   script->up(At::seconds(1.0), 0, {480, 200});
//   input.addSource(script);
#include <cstdint>
#include <vector>

#include "engine/input/input.h"

namespace engine {

// When an event falls due: in the first frame whose game time has reached
// `seconds`, in the frame with that frame count (1 is the first frame), or
// in the next frame.
struct At {
  enum class Kind { Next, Seconds, Frame };
  Kind kind = Kind::Next;
  double time = 0.0;
  std::uint64_t frameNumber = 0;
  static At next() { return {}; }
  static At seconds(double s) { return {Kind::Seconds, s, 0}; }
  static At frame(std::uint64_t n) { return {Kind::Frame, 0.0, n}; }
};

class ScriptedInput : public InputSource {
 public:
  ScriptedInput& add(At when, const InputEvent& event);
  ScriptedInput& down(At when, int id, Vec2 position);
  ScriptedInput& move(At when, int id, Vec2 position);
  ScriptedInput& up(At when, int id, Vec2 position);
  ScriptedInput& key(At when, Key key, bool pressed);
  ScriptedInput& axis(At when, float horizontal);
  // A press at `from`, `steps` moves evenly to `to` on the following frames
  // and, with release, a release at `to` on the frame after the last move.
  ScriptedInput& drag(std::uint64_t firstFrame, int id, Vec2 from, Vec2 to, int steps, bool release = true);

  // Live events: the next frame.
  ScriptedInput& down(int id, Vec2 position) { return down(At::next(), id, position); }
  ScriptedInput& move(int id, Vec2 position) { return move(At::next(), id, position); }
  ScriptedInput& up(int id, Vec2 position) { return up(At::next(), id, position); }
  ScriptedInput& key(Key k, bool pressed) { return key(At::next(), k, pressed); }
  ScriptedInput& axis(float horizontal) { return axis(At::next(), horizontal); }

  // Events not yet applied.
  std::size_t pending() const { return events_.size(); }
  void clear() { events_.clear(); }

  void poll(Input& input, std::uint64_t frame, double time) override;

 private:
  struct Timed {
    At when;
    InputEvent event;
  };
  std::vector<Timed> events_;
};

}  // namespace engine
