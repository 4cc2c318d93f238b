#include "game/autoplay/autoplay.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/joystick.h"
#include "engine/ui/widgets.h"
#include "game/hud/round_view.h"
#include "game/progress/level_generate.h"
#include "game/rider/reach.h"
#include "game/rider/skate_board.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec2;

// Pointer ids no platform touch or mouse uses, so a player's own pointers in
// the window never mix with the bot's.
constexpr int kSteeringFinger = 20;
constexpr int kTapFinger = 21;

// A player's pause before pressing a control that has just appeared.
constexpr double kReaction = 0.4;

// The track builder hands over to the HUD on its first frame; a level still
// not set up this long after its scene opened will never be.
constexpr double kSetUpWait = 10.0;

std::string seconds(double s) {
  std::ostringstream text;
  text << s;
  return text.str();
}

}  // namespace

Autoplay::Autoplay(engine::Runtime& runtime, AutoplaySettings settings, LevelSink sink)
    : runtime_(runtime), settings_(settings), sink_(std::move(sink)), presser_(runtime, kTapFinger) {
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
  sendReport();
  engine::debug::error("autoplay: " + why);
  failure_ = std::move(why);
  finished_ = true;
}

void Autoplay::enter(Phase phase, double time) {
  attempt_.phase = phase;
  attempt_.phaseSince = time;
  presser_.forget();
}

void Autoplay::step(engine::Input& input, std::uint64_t frame, double time) {
  const RoundScreen screen = currentScreen();
  // Every level is played in a freshly loaded scene, with a manager of its own:
  // a level whose manager is gone has been left.
  if (pending_ && attempt_.keeper.get() != screen.keeper) {
    sendReport();
    if (static_cast<int>(reports_.size()) >= settings_.levels) {
      finished_ = true;
      return;
    }
  }
  if (!started_ || (screen.keeper && attempt_.keeper.get() != screen.keeper)) {
    started_ = true;
    releaseFinger(input);
    attempt_ = Attempt{};
    attempt_.keeper.reset(screen.keeper);
    attempt_.startTime = time;
    attempt_.startFrame = frame;
    enter(Phase::Starting, time);
  }
  Attempt& a = attempt_;
  const bool hud = screen.keeper != nullptr;
  const RoundResult result = currentResult();

  switch (a.phase) {
    case Phase::Starting:
      if (!hud) break;
      if (result != RoundResult::Loading && result != RoundResult::Ready) {
        enter(Phase::Riding, time);
        break;
      }
      // Until the track builder has handed over, there is no level to start.
      if (result == RoundResult::Ready) presser_.pressWhenDue(input, screen.start, time, kReaction);
      break;
    case Phase::Riding:
      if (!hud) break;
      if (result == RoundResult::Complete) {
        releaseFinger(input);
        finishLevel(true, frame, time);
        enter(Phase::Complete, time);
      } else if (result == RoundResult::Failed) {
        releaseFinger(input);
        finishLevel(false, frame, time);
        enter(Phase::Failed, time);
      } else if (settings_.bot != BotKind::Straight) {
        steer(input, screen);
      }
      break;
    case Phase::Complete: {
      if (!hud) break;
      if (pending_) {
        const RoundView round = currentRound(runtime_);
        pending_->chestDiamonds = round.chestDiamonds;
        pending_->totalDiamonds = round.storedDiamonds;
      }
      // With three keys the next control opens the chest panel: the bot opens
      // chests while keys last, takes the fresh keys while they are offered,
      // then leads on. After the last level its next control still runs,
      // which stores the level count and keys as a player's run would.
      if (!screen.chests.empty()) {
        engine::Button* chest = screen.chests[static_cast<std::size_t>(a.chestsOpened) % screen.chests.size()];
        if (presser_.pressWhenDue(input, chest, time, kReaction)) ++a.chestsOpened;
      } else {
        presser_.pressWhenDue(input, screen.moreKeys ? screen.moreKeys : screen.next, time, kReaction);
      }
      break;
    }
    case Phase::Failed:
      if (!hud) break;
      presser_.pressWhenDue(input, screen.restart, time, kReaction);
      break;
  }
  if (finished_) return;

  const bool playing = a.phase == Phase::Starting || a.phase == Phase::Riding;
  const double since = playing ? a.startTime : a.phaseSince;
  const bool neverSetUp = a.phase == Phase::Starting && hud && result == RoundResult::Loading &&
                          time - a.startTime > std::min(kSetUpWait, settings_.levelSeconds);
  if (neverSetUp || time - since > settings_.levelSeconds) {
    releaseFinger(input);
    const std::string record = LevelGenerate::instante ? LevelGenerate::instante->recordPath : "";
    std::string what = "level " + std::to_string(screen.levelCount) + (record.empty() ? "" : " (" + record + ")");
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

void Autoplay::finishLevel(bool complete, std::uint64_t frame, double time) {
  const RoundView round = currentRound(runtime_);
  LevelReport r;
  r.level = round.level;
  r.record = round.record;
  r.complete = complete;
  r.lettersMatched = round.lettersMatched;
  r.lettersTotal = round.lettersTotal;
  r.diamonds = round.diamonds;
  r.multiplier = complete ? round.multiplier : 0;
  r.totalDiamonds = round.storedDiamonds;
  r.gameSeconds = time - attempt_.startTime;
  r.frames = frame - attempt_.startFrame;
  pending_ = r;
}

void Autoplay::sendReport() {
  if (!pending_) return;
  reports_.push_back(*pending_);
  pending_.reset();
  if (sink_) sink_(reports_.back());
}

std::vector<std::string> Autoplay::goneFor(const RoundScreen& screen) const {
  if (settings_.bot != BotKind::Half) return screen.awaited;
  std::vector<std::string> letters;
  for (std::size_t i = 0; i < screen.awaited.size() && i < screen.awaitedAt.size(); ++i) {
    if (screen.awaitedAt[i] % 2 == 0) letters.push_back(screen.awaited[i]);
  }
  return letters;
}

void Autoplay::steer(engine::Input& input, const RoundScreen& screen) {
  SkateBoard* rider = SkateBoard::instante;
  if (!rider || rider->GameEnd) {
    releaseFinger(input);
    return;
  }
  const engine::Joystick* stick = rider->joystick.get();
  if (!stick) return;
  attempt_.track.watch(runtime_);
  const float goal = steeringGoal(attempt_.track.look(goneFor(screen), runtime_.deltaTime()));
  const float x = rider->object().position().x;
  // Held, the stick pulls the rider to LastXPos - reach * h; a release moves
  // LastXPos to where he is. A goal beyond the reach is met in two holds.
  float h = (rider->LastXPos - goal) / reach::kStick;
  if (std::abs(h) > 1.0f && fingerDown_) {
    const float farthest = rider->LastXPos - reach::kStick * (h > 0.0f ? 1.0f : -1.0f);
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

}  // namespace game
