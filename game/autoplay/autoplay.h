#pragma once
// The autoplay: a bot that plays the game through the pointer input as a
// player would, and reports every level it plays.
//
// The bot is an input source of the runtime's Input service: at the start of
// every frame's input stage it looks at the open scene and queues pointer
// events. It taps the centre of a control's screen rectangle to press it
// (start, next, restart, the chest panel's next) and steers with a finger
// held in the joystick's part of the screen, moved sideways. What it knows of
// the round comes from the HUD's round view. Whatever loop runs the frames
// (headless or the window's) drives it; the loop asks finished() after each
// frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "game/autoplay/presser.h"
#include "game/autoplay/settings.h"
#include "game/autoplay/track_view.h"
#include "game/hud/round_view.h"

namespace engine {
class Runtime;
class Button;
}  // namespace engine

namespace game {

struct LevelReport {
  int level = 0;       // the stored level count the level was played as
  std::string record;  // the level record it was built from
  bool complete = false;
  int lettersMatched = 0;
  int lettersTotal = 0;
  int diamonds = 0;          // picked in the level, before the multiplier
  int multiplier = 0;        // 0 when failed
  int chestDiamonds = 0;     // what the chest panel paid after the level
  int totalDiamonds = 0;     // stored when the bot led on from the level
  double gameSeconds = 0.0;  // from the scene's first frame to the outcome
  std::uint64_t frames = 0;
};

class Autoplay : public engine::InputSource {
 public:
  using LevelSink = std::function<void(const LevelReport&)>;

  Autoplay(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink = {});

  // Makes a bot and adds it to the runtime's Input service; nullptr (logged)
  // when the runtime has none.
  static std::shared_ptr<Autoplay> attach(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink = {});
  void detach();

  void poll(engine::Input& input, std::uint64_t frame, double time) override;

  // Every level played and left (its report sent), or the run given up.
  bool finished() const { return finished_; }
  // Why the run was given up; empty when it was not.
  const std::string& failure() const { return failure_; }
  const std::vector<LevelReport>& reports() const { return reports_; }

 private:
  enum class Phase { Starting, Riding, Complete, Failed };

  // One scene of "School": one try at a level.
  struct Attempt {
    engine::Ref<engine::Behaviour> keeper;  // the HUD manager of the try
    double startTime = 0.0;
    std::uint64_t startFrame = 0;
    Phase phase = Phase::Starting;
    double phaseSince = 0.0;
    int chestsOpened = 0;
    TrackWatch track;
  };

  void step(engine::Input& input, std::uint64_t frame, double time);
  void enter(Phase phase, double time);
  // The report of the level's outcome; sent once the level's scene is left,
  // with what the chest panel paid by then.
  void finishLevel(bool complete, std::uint64_t frame, double time);
  void sendReport();
  void steer(engine::Input& input, const RoundScreen& screen);
  // The awaited letters the bot goes for: every one, or for the half bot
  // every second letter of the shown word (the first, the third, ...).
  std::vector<std::string> goneFor(const RoundScreen& screen) const;
  void releaseFinger(engine::Input& input);
  void giveUp(std::string why);

  engine::Runtime& runtime_;
  AutoplaySettings settings_;
  LevelSink sink_;
  engine::Input* input_ = nullptr;
  Presser presser_;

  Attempt attempt_;
  bool started_ = false;
  bool fingerDown_ = false;
  engine::Vec2 fingerBase_{0.0f};
  bool finished_ = false;
  std::string failure_;
  std::vector<LevelReport> reports_;
  std::optional<LevelReport> pending_;
};

}  // namespace game
