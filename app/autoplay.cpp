#include "app/autoplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/window_mode.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/joystick.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/skate_board.h"

namespace app {

namespace {

using engine::SceneObject;
using engine::Vec2;

// Pointer ids no platform touch or mouse uses, so a player's own pointers in
// the window never mix with the bot's.
constexpr int kSteeringFinger = 20;
constexpr int kTapFinger = 21;

// A player's pause before pressing a control that has just appeared, and
// between two presses of one that did not react.
constexpr double kReaction = 0.4;
constexpr double kRetap = 1.0;

// The rider's reach (the game clamps him to -2.7..2.3) less a little.
constexpr float kLeftmost = -2.6f;
constexpr float kRightmost = 2.2f;
// How far the joystick at full tilt pulls him from his anchor.
constexpr float kSteerReach = 2.5f;
// Distance ahead the bot looks for letters, for pickups and for obstacles.
constexpr float kLetterRange = 45.0f;
constexpr float kPickupRange = 14.0f;
constexpr float kObstacleRange = 14.0f;
// A pickup is taken on the way only when it comes this much before the letter.
constexpr float kPickupDetour = 6.0f;
// Something a little behind the rider's centre is still within his reach.
constexpr float kBehindSlack = 0.3f;
// Half the rider's width and a margin, kept between him and an obstacle's side.
constexpr float kClearance = 0.75f;
// Frames between two scans of the scene for the objects on the track.
constexpr std::uint64_t kScanEvery = 15;
// The track builder hands over to the HUD on its first frame; a level still
// not set up this long after its scene opened will never be.
constexpr double kSetUpWait = 10.0;

bool shown(const engine::Ref<SceneObject>& object) { return object && object->activeInHierarchy(); }

// Half the x and z extents of an object's box collider; a box of 1 without one.
engine::Vec2 halfExtentsOf(const SceneObject& object) {
  if (const auto* box = object.getComponent<engine::BoxCollider>()) {
    const engine::Vec3 size = box->size() * object.lossyScale();
    return 0.5f * engine::Vec2(std::abs(size.x), std::abs(size.z));
  }
  return engine::Vec2(0.5f);
}

// The first active, enabled button under `root` bound to `operation`, else
// the first one at all.
engine::Button* controlUnder(const engine::Ref<SceneObject>& root, std::string_view operation) {
  if (!shown(root)) return nullptr;
  engine::Button* any = nullptr;
  for (engine::Button* b : root->getComponentsInChildren<engine::Button>()) {
    if (!b->isActiveAndEnabled()) continue;
    if (b->operation == operation) return b;
    if (!any) any = b;
  }
  return any;
}

std::optional<int> multiplierShown(const engine::Ref<engine::Text>& label) {
  if (!label) return std::nullopt;
  std::string_view text = label->text;
  if (!text.empty() && text.back() == 'X') text.remove_suffix(1);
  int m = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, m);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return m;
}

std::string seconds(double s) {
  std::ostringstream text;
  text << s;
  return text.str();
}

std::string storeKeyOfTotal() {
  return game::PlayerPrefsData::instante ? game::PlayerPrefsData::instante->_TotalDiamond
                                         : game::PlayerPrefsData()._TotalDiamond;
}

}  // namespace

std::string reportLine(const LevelReport& r) {
  nlohmann::ordered_json line;
  line["level"] = r.level;
  line["record"] = r.record;
  line["result"] = r.complete ? "complete" : "failed";
  line["letters_matched"] = r.lettersMatched;
  line["letters_total"] = r.lettersTotal;
  line["diamonds"] = r.diamonds;
  line["multiplier"] = r.multiplier;
  line["total_diamonds"] = r.totalDiamonds;
  line["game_seconds"] = std::round(r.gameSeconds * 1000.0) / 1000.0;
  line["frames"] = r.frames;
  return line.dump();
}

float steeringGoal(const TrackView& view) {
  auto ahead = [&](const Sighting& s, float range) {
    const float d = view.riderZ - s.z;  // the track runs toward -z
    return d > -kBehindSlack && d < range;
  };
  // An obstacle matters until the rider is clear of its far side.
  auto threat = [&](const Sighting& o) {
    const float d = view.riderZ - o.z;
    return d > -(o.halfDepth + kClearance) && d < kObstacleRange;
  };
  auto blocked = [&](float x) {
    for (const Sighting& o : view.obstacles) {
      if (threat(o) && std::abs(x - o.x) < o.halfWidth + kClearance) return true;
    }
    return false;
  };
  auto nearest = [&](const std::vector<Sighting>& list, float range) -> const Sighting* {
    const Sighting* best = nullptr;
    for (const Sighting& s : list) {
      if (!ahead(s, range) || blocked(s.x)) continue;
      if (!best || s.z > best->z) best = &s;
    }
    return best;
  };

  float goal = view.riderX;
  const Sighting* letter = nearest(view.letters, kLetterRange);
  const Sighting* pickup = nearest(view.pickups, kPickupRange);
  if (letter) goal = letter->x;
  if (pickup && (!letter || (view.riderZ - pickup->z) + kPickupDetour < (view.riderZ - letter->z))) goal = pickup->x;
  goal = std::clamp(goal, kLeftmost, kRightmost);
  if (!blocked(goal)) return goal;

  // The clear x nearest the goal; with none clear, the one farthest from
  // every obstacle's side.
  constexpr int kSteps = 96;
  float bestClear = goal, bestRoom = -std::numeric_limits<float>::infinity();
  bool foundClear = false;
  for (int i = 0; i <= kSteps; ++i) {
    const float x = kLeftmost + (kRightmost - kLeftmost) * static_cast<float>(i) / kSteps;
    if (!blocked(x)) {
      if (!foundClear || std::abs(x - goal) < std::abs(bestClear - goal)) bestClear = x;
      foundClear = true;
      continue;
    }
    if (foundClear) continue;
    float room = std::numeric_limits<float>::infinity();
    for (const Sighting& o : view.obstacles) {
      if (threat(o)) room = std::min(room, std::abs(x - o.x) - o.halfWidth);
    }
    if (room > bestRoom) {
      bestRoom = room;
      bestClear = x;
    }
  }
  return bestClear;
}

Autoplay::Autoplay(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink)
    : runtime_(runtime), settings_(settings), sink_(std::move(sink)) {
  settings_.levels = std::max(settings_.levels, 1);
}

std::shared_ptr<Autoplay> Autoplay::attach(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink) {
  engine::Input* input = runtime.find<engine::Input>();
  if (!input) {
    engine::debug::error("autoplay: the runtime has no Input service to press and steer through");
    return nullptr;
  }
  auto bot = std::make_shared<Autoplay>(runtime, settings, std::move(sink));
  bot->input_ = input;
  input->addSource(bot);
  return bot;
}

void Autoplay::detach() {
  if (input_) input_->removeSource(this);
  input_ = nullptr;
}

void Autoplay::poll(engine::Input& input, std::uint64_t frame, double time) {
  if (finished_) {
    releaseFinger(input);
    return;
  }
  try {
    step(input, frame, time);
  } catch (const std::exception& e) {
    releaseFinger(input);
    giveUp(std::string("the autoplay stopped on an error: ") + e.what());
  }
}

void Autoplay::giveUp(std::string why) {
  engine::debug::error("autoplay: " + why);
  failure_ = std::move(why);
  finished_ = true;
}

void Autoplay::enter(Phase phase, double time) {
  attempt_.phase = phase;
  attempt_.phaseSince = time;
  attempt_.control.reset();
  attempt_.lastTap = -1.0;
}

void Autoplay::step(engine::Input& input, std::uint64_t frame, double time) {
  game::UIManager* ui = game::UIManager::instante;
  // Every level is played in a freshly loaded scene, with a manager of its own.
  if (!started_ || (ui && attempt_.ui.get() != ui)) {
    started_ = true;
    releaseFinger(input);
    attempt_ = Attempt{};
    attempt_.ui.reset(ui);
    attempt_.startTime = time;
    attempt_.startFrame = frame;
    enter(Phase::Starting, time);
  }
  Attempt& a = attempt_;

  switch (a.phase) {
    case Phase::Starting:
      if (!ui) break;
      if (!ui->GameEnd) {
        enter(Phase::Riding, time);
        break;
      }
      // Until the track builder has handed over, there is no level to start.
      if (ui->setUpCount() > 0 && shown(ui->StartPanel)) {
        pressWhenDue(input, ui->StartPanel->getComponent<engine::Button>(), time, kReaction);
      }
      break;
    case Phase::Riding:
      if (!ui) break;
      observeLetters();
      if (shown(ui->LevelCompletePanel)) {
        releaseFinger(input);
        finishLevel(true, frame, time);
        enter(Phase::Complete, time);
      } else if (shown(ui->LevelFailedPanel)) {
        releaseFinger(input);
        finishLevel(false, frame, time);
        enter(Phase::Failed, time);
      } else if (settings_.bot == BotKind::Letters) {
        steer(input, frame);
      }
      break;
    case Phase::Complete: {
      if (!ui) break;
      // NextLevel shows the chest panel instead of loading the scene when
      // three keys are held.
      const bool chest = shown(ui->ChestSelectPanel);
      engine::Button* control =
          chest ? controlUnder(ui->ChestSelectPanel, "ChestPanelNext")
                : (shown(ui->NextLevelButton) ? ui->NextLevelButton->getComponent<engine::Button>() : nullptr);
      // After the last level its next control still runs, which stores the
      // level count and keys as a player's run would.
      const bool last = static_cast<int>(reports_.size()) >= settings_.levels;
      if (pressWhenDue(input, control, time, kReaction) && last) finished_ = true;
      break;
    }
    case Phase::Failed: {
      if (!ui) break;
      engine::Button* restart = controlUnder(ui->LevelFailedPanel, "RestartLevel");
      if (pressWhenDue(input, restart, time, kReaction) && static_cast<int>(reports_.size()) >= settings_.levels) {
        finished_ = true;
      }
      break;
    }
  }
  if (finished_) return;

  const bool playing = a.phase == Phase::Starting || a.phase == Phase::Riding;
  const double since = playing ? a.startTime : a.phaseSince;
  const bool neverSetUp = a.phase == Phase::Starting && ui && ui->setUpCount() == 0 &&
                          time - a.startTime > std::min(kSetUpWait, settings_.levelSeconds);
  if (neverSetUp || time - since > settings_.levelSeconds) {
    releaseFinger(input);
    const int level = ui ? ui->levelCount : 0;
    const std::string record = game::LevelGenerate::instante ? game::LevelGenerate::instante->recordPath : "";
    std::string what = "level " + std::to_string(level) + (record.empty() ? "" : " (" + record + ")");
    if (neverSetUp) {
      giveUp(what + " neither completed nor failed: it was never set up (the log says why)");
    } else if (playing) {
      giveUp(what + " neither completed nor failed within " + seconds(settings_.levelSeconds) + " s of game time");
    } else {
      giveUp(what + ": no control led on from the " + (a.phase == Phase::Complete ? "level-complete" : "level-failed") +
             " panel within " + seconds(settings_.levelSeconds) + " s of game time");
    }
  }
}

void Autoplay::observeLetters() {
  game::UIManager* ui = attempt_.ui.get();
  if (!ui || !ui->LetterPanel) return;
  // A box turns from "Selected" to "Untagged" when its letter is picked; the
  // boxes of a word leave the panel when it changes, so they are counted
  // while they are in it.
  for (const engine::ObjectPtr& box : ui->LetterPanel->children()) {
    if (box->compareTag("Untagged")) attempt_.matchedBoxes.insert(box.get());
  }
}

void Autoplay::finishLevel(bool complete, std::uint64_t frame, double time) {
  game::UIManager& ui = *attempt_.ui;
  LevelReport r;
  r.level = ui.levelCount;
  if (game::LevelGenerate::instante) r.record = game::LevelGenerate::instante->recordPath;
  r.complete = complete;
  r.lettersMatched = static_cast<int>(attempt_.matchedBoxes.size());
  r.lettersTotal = ui.WordCount;
  if (complete) {
    std::optional<int> m = multiplierShown(ui.DiamondXText);
    if (!m) {
      engine::debug::warning("autoplay: the level-complete panel shows no multiplier; reporting 1");
      m = 1;
    }
    r.multiplier = *m;
    // The level's diamonds have just been multiplied by it.
    r.diamonds = r.multiplier > 0 ? ui.levelDiamondCount / r.multiplier : ui.levelDiamondCount;
  } else {
    r.diamonds = ui.levelDiamondCount;
  }
  if (auto* store = runtime_.find<engine::store::KeyValueStore>()) {
    r.totalDiamonds = store->getInt(storeKeyOfTotal(), 0);
  } else {
    engine::debug::warning("autoplay: no progress store to read the diamond total from");
  }
  r.gameSeconds = time - attempt_.startTime;
  r.frames = frame - attempt_.startFrame;
  reports_.push_back(r);
  if (sink_) sink_(r);
}

void Autoplay::scanTrack(std::uint64_t frame) {
  Attempt& a = attempt_;
  if (a.lastScan != 0 && frame - a.lastScan < kScanEvery) return;
  a.lastScan = frame;
  a.letters.clear();
  a.pickups.clear();
  a.obstacles.clear();
  const engine::Scene* scene = runtime_.activeScene();
  if (!scene) return;
  scene->forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    if (o.compareTag("Box")) {
      a.letters.emplace_back(o);
    } else if (o.compareTag("Diamond") || o.compareTag("Key")) {
      a.pickups.emplace_back(o);
    } else if (o.compareTag("Engel")) {
      a.obstacles.emplace_back(o);
    }
  });
}

TrackView Autoplay::look() const {
  TrackView view;
  const game::SkateBoard* rider = game::SkateBoard::instante;
  if (!rider) return view;
  const engine::Vec3 at = rider->object().position();
  view.riderX = at.x;
  view.riderZ = at.z;

  std::vector<std::string> awaited;
  if (game::UIManager* ui = attempt_.ui.get(); ui && ui->LetterPanel) {
    for (const engine::ObjectPtr& box : ui->LetterPanel->children()) {
      if (box->activeInHierarchy() && box->compareTag("Selected")) awaited.push_back(box->name());
    }
  }
  auto sight = [](const SceneObject& o) {
    const engine::Vec3 p = o.position();
    const engine::Vec2 half = halfExtentsOf(o);
    return Sighting{p.x, p.z, half.x, half.y};
  };
  for (const auto& ref : attempt_.letters) {
    const SceneObject* cube = ref.get();
    if (!cube || !cube->activeInHierarchy()) continue;
    if (std::find(awaited.begin(), awaited.end(), cube->name()) != awaited.end()) view.letters.push_back(sight(*cube));
  }
  for (const auto& ref : attempt_.pickups) {
    if (const SceneObject* p = ref.get(); p && p->activeInHierarchy()) view.pickups.push_back(sight(*p));
  }
  for (const auto& ref : attempt_.obstacles) {
    if (const SceneObject* o = ref.get(); o && o->activeInHierarchy()) view.obstacles.push_back(sight(*o));
  }
  return view;
}

void Autoplay::steer(engine::Input& input, std::uint64_t frame) {
  game::SkateBoard* rider = game::SkateBoard::instante;
  if (!rider || rider->GameEnd) {
    releaseFinger(input);
    return;
  }
  const engine::Joystick* stick = rider->joystick.get();
  if (!stick) return;
  scanTrack(frame);
  const float goal = steeringGoal(look());
  const float x = rider->object().position().x;
  // Held, the stick pulls the rider to LastXPos - reach * h; a release moves
  // LastXPos to where he is. A goal beyond the reach is met in two holds.
  float h = (rider->LastXPos - goal) / kSteerReach;
  if (std::abs(h) > 1.0f && fingerDown_) {
    const float farthest = rider->LastXPos - kSteerReach * (h > 0.0f ? 1.0f : -1.0f);
    if (std::abs(x - farthest) < 0.3f) {
      releaseFinger(input);
      return;
    }
  }
  h = std::clamp(h, -1.0f, 1.0f);
  if (!fingerDown_) {
    const Vec2 screen = input.screenSize();
    fingerBase_ = Vec2(screen.x * 0.5f, screen.y * std::clamp(stick->lowerFraction, 0.0f, 1.0f) * 0.4f);
    input.pointerDown(kSteeringFinger, fingerBase_);
    fingerDown_ = true;
  }
  input.pointerMove(kSteeringFinger, fingerBase_ + Vec2(h * stick->radius, 0.0f));
}

void Autoplay::releaseFinger(engine::Input& input) {
  if (!fingerDown_) return;
  input.pointerUp(kSteeringFinger, fingerBase_);
  fingerDown_ = false;
}

bool Autoplay::pressWhenDue(engine::Input& input, engine::Button* control, double time, double delay) {
  Attempt& a = attempt_;
  if (!control) return false;
  if (a.control.get() != control) {
    a.control.reset(control);
    a.controlSince = time;
    a.lastTap = -1.0;
  }
  if (time - a.controlSince < delay) return false;
  if (a.lastTap >= 0.0 && time - a.lastTap < kRetap) return false;
  a.lastTap = time;
  tap(input, *control);
  return true;
}

void Autoplay::tap(engine::Input& input, engine::Button& control) {
  releaseFinger(input);
  const auto* rect = control.object().getComponent<engine::RectTransform>();
  if (!rect) {
    engine::debug::warning("autoplay: the control " + control.object().path() + " has no rectangle to tap");
    return;
  }
  const engine::Rect r = rect->screenRect();
  Vec2 point = r.centre();
  // A player whose tap on the middle lands on something else aims elsewhere
  // on the control.
  if (const auto* ui = runtime_.find<engine::UiSystem>(); ui && ui->buttonAt(point) != &control) {
    constexpr int kGrid = 5;
    for (int i = 0; i < kGrid * kGrid; ++i) {
      const Vec2 t((static_cast<float>(i % kGrid) + 0.5f) / kGrid, (static_cast<float>(i / kGrid) + 0.5f) / kGrid);
      const Vec2 p = r.min + (r.max - r.min) * t;
      if (ui->buttonAt(p) == &control) {
        point = p;
        break;
      }
    }
  }
  input.pointerDown(kTapFinger, point);
  input.pointerUp(kTapFinger, point);
}

AutoplaySettings autoplaySettings(const Options& options) {
  AutoplaySettings settings;
  settings.bot = options.bot;
  settings.levels = static_cast<int>(std::min<std::uint32_t>(options.levels, std::numeric_limits<int>::max()));
  settings.levelSeconds = options.levelSeconds;
  return settings;
}

void announceAutoplay(const AutoplaySettings& settings, std::ostream& out) {
  out << "skater: autoplay of " << settings.levels << " level" << (settings.levels == 1 ? "" : "s") << " with the "
      << (settings.bot == BotKind::Letters ? "letters" : "straight") << " bot\n"
      << std::flush;
}

int closeAutoplay(Autoplay& bot, const AutoplaySettings& settings, const engine::Runtime& runtime, std::ostream& out,
                  std::ostream& err) {
  bot.detach();
  if (!bot.failure().empty()) {
    err << "skater: " << bot.failure() << "\n" << std::flush;
    return 1;
  }
  int complete = 0;
  for (const LevelReport& r : bot.reports()) complete += r.complete ? 1 : 0;
  out << "skater: autoplay played " << bot.reports().size() << " of " << settings.levels << " levels: " << complete
      << " complete, " << bot.reports().size() - static_cast<std::size_t>(complete) << " failed, in " << runtime.time()
      << " s of game time and " << runtime.frameCount() << " frames\n"
      << std::flush;
  return 0;
}

int runAutoplay(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                std::ostream& out, std::ostream& err) {
  std::ofstream report;
  if (options.report) {
    report.open(*options.report, std::ios::app);
    if (!report) {
      err << "skater: cannot open the report file " << options.report->string() << " to append to\n";
      return 1;
    }
  }
  const AutoplaySettings settings = autoplaySettings(options);
  bool reportFailed = false;
  auto bot = Autoplay::attach(runtime, settings, [&](const LevelReport& r) {
    const std::string line = reportLine(r);
    out << line << "\n" << std::flush;
    if (report.is_open() && !(report << line << "\n" << std::flush)) reportFailed = true;
  });
  if (!bot) {
    err << "skater: the autoplay needs the engine's input service\n";
    return 1;
  }
  announceAutoplay(settings, out);

  if (options.headless) {
    // Each level ends or is given up within its time limit; this bound only
    // guards against a bot that is never polled.
    const double frameBound =
        (2.0 * settings.levelSeconds * settings.levels + 60.0) / static_cast<double>(options.dt) + 1000.0;
    const auto limit = static_cast<std::uint64_t>(std::min(frameBound, 1e15));
    for (std::uint64_t i = 0; !bot->finished(); ++i) {
      if (i >= limit) {
        bot->detach();
        err << "skater: the autoplay was not polled by the input stage; stopped after " << i << " frames\n";
        return 1;
      }
      runtime.frame(options.dt);
    }
  } else {
    Options window = options;
    window.framesGiven = false;  // the window runs until the levels are played or it is closed
    const int code = runWindowMode(window, runtime, assets, out, err, [&bot](engine::Runtime& r, float dt) {
      r.frame(dt);
      return !bot->finished();
    });
    if (code != 0) {
      bot->detach();
      return code;
    }
  }
  if (reportFailed) {
    bot->detach();
    err << "skater: the report file " << options.report->string() << " could not be written\n";
    return 1;
  }
  return closeAutoplay(*bot, settings, runtime, out, err);
}

}  // namespace app
