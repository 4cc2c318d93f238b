#pragma once
// The autoplay: a bot that plays the game through the pointer input as a
// player would, and reports every level it plays.
//
// The bot is an input source of the runtime's Input service: at the start of
// every frame's input stage it looks at the open scene and queues pointer
// events. It taps the centre of a control's screen rectangle to press it
// (start, next, restart, the chest panel's next) and steers with a finger
// held in the joystick's part of the screen, moved sideways. Whatever loop
// runs the frames (headless or the window's) drives it; the loop asks
// finished() after each frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/core/object.h"
#include "engine/input/input.h"

namespace engine {
class Runtime;
class Button;
}  // namespace engine

namespace game {
class UIManager;
}

namespace app {

struct LevelReport {
  int level = 0;       // the stored level count the level was played as
  std::string record;  // the level record it was built from
  bool complete = false;
  int lettersMatched = 0;
  int lettersTotal = 0;
  int diamonds = 0;    // picked in the level, before the multiplier
  int multiplier = 0;  // 0 when failed
  int totalDiamonds = 0;
  double gameSeconds = 0.0;  // from the scene's first frame to the outcome
  std::uint64_t frames = 0;
};

// The report as one JSON object on one line (no newline), keys in a fixed order.
std::string reportLine(const LevelReport& report);

struct AutoplaySettings {
  BotKind bot = BotKind::Letters;
  int levels = 1;
  // Game time a level may take to complete or fail, and then to lead on.
  double levelSeconds = 600.0;
};

// What the steering sees of one object on the track.
struct Sighting {
  float x = 0.0f;
  float z = 0.0f;
  float halfWidth = 0.5f;  // half its extent across the track
  float halfDepth = 0.5f;  // and along it
};

struct TrackView {
  float riderX = 0.0f;
  float riderZ = 0.0f;
  std::vector<Sighting> letters;    // cubes of letters the shown word still waits for
  std::vector<Sighting> pickups;    // diamonds and keys
  std::vector<Sighting> obstacles;  // objects tagged "Engel"
};

// The x the letters bot wants the rider at: the nearest awaited letter ahead
// (a diamond or key when it comes well before that letter), moved aside to
// the nearest clear x when an obstacle ahead covers it.
float steeringGoal(const TrackView& view);

class Autoplay : public engine::InputSource {
 public:
  using LevelSink = std::function<void(const LevelReport&)>;

  Autoplay(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink = {});

  // Makes a bot and adds it to the runtime's Input service; nullptr (logged)
  // when the runtime has none.
  static std::shared_ptr<Autoplay> attach(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink = {});
  void detach();

  void poll(engine::Input& input, std::uint64_t frame, double time) override;

  // Every level played and its outcome's control pressed, or the run given up.
  bool finished() const { return finished_; }
  // Why the run was given up; empty when it was not.
  const std::string& failure() const { return failure_; }
  const std::vector<LevelReport>& reports() const { return reports_; }

 private:
  enum class Phase { Starting, Riding, Complete, Failed };

  // One scene of "School": one try at a level.
  struct Attempt {
    engine::Ref<game::UIManager> ui;
    double startTime = 0.0;
    std::uint64_t startFrame = 0;
    Phase phase = Phase::Starting;
    double phaseSince = 0.0;
    engine::Ref<engine::Button> control;  // the control being pressed, and since when it is shown
    double controlSince = 0.0;
    double lastTap = -1.0;
    std::set<const engine::SceneObject*> matchedBoxes;
    std::vector<engine::Ref<engine::SceneObject>> letters, pickups, obstacles;
    std::uint64_t lastScan = 0;
  };

  void step(engine::Input& input, std::uint64_t frame, double time);
  void enter(Phase phase, double time);
  void observeLetters();
  void finishLevel(bool complete, std::uint64_t frame, double time);
  void steer(engine::Input& input, std::uint64_t frame);
  void scanTrack(std::uint64_t frame);
  TrackView look() const;
  void releaseFinger(engine::Input& input);
  // Taps the control once it has been shown for `delay`, and again every
  // second while it stays; true when it tapped.
  bool pressWhenDue(engine::Input& input, engine::Button* control, double time, double delay);
  void tap(engine::Input& input, engine::Button& control);
  void giveUp(std::string why);

  engine::Runtime& runtime_;
  AutoplaySettings settings_;
  LevelSink sink_;
  engine::Input* input_ = nullptr;

  Attempt attempt_;
  bool started_ = false;
  bool fingerDown_ = false;
  engine::Vec2 fingerBase_{0.0f};
  bool finished_ = false;
  std::string failure_;
  std::vector<LevelReport> reports_;
};

// The bot's settings as the command line gives them.
AutoplaySettings autoplaySettings(const Options& options);
// The line that says what the bot is about to play.
void announceAutoplay(const AutoplaySettings& settings, std::ostream& out);
// Ends a run: detaches the bot, says why it gave up (non-zero) or how the
// levels went (0).
int closeAutoplay(Autoplay& bot, const AutoplaySettings& settings, const engine::Runtime& runtime, std::ostream& out,
                  std::ostream& err);

// Plays the levels of `options` in the open scene of `runtime`: headless at
// the fixed frame time, or in the window. Each level's report line goes to
// `out` and is appended to --report. Non-zero when the report file cannot be
// opened or a level neither completes nor fails in time.
int runAutoplay(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                std::ostream& out, std::ostream& err);

}  // namespace app
