/*
 * Checks a level in two stages and gathers what is wrong as text. First the level is built and its
 * objects are reduced to flat x, z rectangles, which the reach, overlap and lane rules compare.
 * Then bots play it, each in a new runtime, and their reports are held against the expected
 * outcome. Faults add up instead of stopping the check, except that a build which never reaches
 * the HUD ends it before any play. The rider travels toward negative z, so "farther" means a
 * smaller z throughout.
 */
#include "game/scenes/level_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/text.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "game/characters/stickman.h"
#include "game/content/models.h"
#include "game/content/track.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/store_keys.h"
#include "game/rider/reach.h"
#include "game/scenes/scenes.h"
#include "game/scenes/school.h"

namespace game::levels {

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// A stream drops trailing zeros, so 3.5 prints as 3.5, where std::to_string would give 3.500000.
std::string number(float v) {
  std::ostringstream text;
  text << v;
  return text.str();
}

std::string at(const Vec3& p) {
  std::ostringstream text;
  text << "(" << p.x << ", " << p.z << ")";
  return text.str();
}

// A gap across the corridor, from..to in x.
struct Gap {
  // These bound the rider's centre, not his edges. A gap with from equal to to still counts as one
  // position he can take.
  float from, to;
};

// Starts from the full reach and cuts out each obstacle, widened by the rider's clearance. An
// obstacle at x = 1 with half width 0.5 blocks 0 to 2, so a gap of -2 to 3 becomes -2 to 0 and 2
// to 3. An empty result means the row closes the corridor.
std::vector<Gap> gapsBeside(const std::vector<const Sighting*>& row) {
  std::vector<Gap> gaps{{reach::kMinX, reach::kMaxX}};
  for (const Sighting* o : row) {
    const float low = o->x - o->halfWidth - kRiderClearance, high = o->x + o->halfWidth + kRiderClearance;
    std::vector<Gap> next;
    for (const Gap& g : gaps) {
      // An obstacle wholly to one side of a gap passes just one of these two tests, and min or max
      // then keeps the gap whole. One that covers the gap passes neither, and the gap disappears.
      if (low > g.from) next.push_back({g.from, std::min(g.to, low)});
      if (high < g.to) next.push_back({std::max(g.from, high), g.to});
    }
    gaps.clear();
    for (const Gap& g : next) {
      if (g.to >= g.from) gaps.push_back(g);
    }
  }
  return gaps;
}

// The rider's objects measured in a built level: cubes by word, pickups,
// obstacles that stand and the pedestrians who walk.
struct Built {
  std::vector<std::vector<Sighting>> words;
  std::vector<Sighting> pickups, obstacles;
  // Both are z values and stay 0 when the scene holds no such object.
  float endWall = 0.0f, floorEnd = 0.0f;
};

// Without a box or capsule collider the object counts as one unit square. The absolute value keeps
// extents positive under a negative scale: size 2 at scale -1.5 gives a half width of 1.5.
Sighting sightOf(const SceneObject& o) {
  Sighting s{o.position().x, o.position().z, 0.5f, 0.5f};
  if (const auto* box = o.getComponent<engine::BoxCollider>()) {
    const Vec3 size = glm::abs(box->size() * o.lossyScale());
    s.halfWidth = size.x * 0.5f;
    s.halfDepth = size.z * 0.5f;
    s.x += box->center().x;
    s.z += box->center().z;
  } else if (const auto* capsule = o.getComponent<engine::CapsuleCollider>()) {
    s.halfWidth = s.halfDepth = capsule->radius();
  }
  return s;
}

// Words are the root's children whose first child is tagged "Box", kept in child order because
// checkLevel pairs them with the record's words by index. Everything else is searched for in the
// whole scene, not just under the root.
Built measure(const engine::Scene& scene, const SceneObject& root) {
  Built out;
  for (const auto& child : root.children()) {
    if (child->childCount() == 0 || !child->child(0).compareTag("Box")) continue;
    out.words.emplace_back();
    for (const auto& cube : child->children()) out.words.back().push_back(sightOf(*cube));
  }
  scene.forEachObject([&](SceneObject& o) {
    if (o.compareTag("Diamond") || o.compareTag("Key")) out.pickups.push_back(sightOf(o));
    if (o.compareTag("Engel")) {
      // A Stickman with a path who does not dance is left out, since a position measured once says
      // nothing about where a walker will be when the rider arrives.
      const Stickman* walker = o.getComponent<Stickman>();
      if (!walker || walker->PathPoint.empty() || walker->Dance) out.obstacles.push_back(sightOf(o));
    }
    // The wall's far face, half a thickness beyond its centre.
    if (o.name() == "EndWall") out.endWall = o.position().z - 0.5f * content::kWallThickness;
    if (o.name() == "FloorPiece") {
      if (const auto* box = o.getComponent<engine::BoxCollider>()) {
        out.floorEnd = std::min(out.floorEnd, o.position().z - box->size().z * 0.5f);
      }
    }
  });
  return out;
}

// The comparisons are strict, so rectangles that only touch do not overlap. The rider's radius is
// added along z alone, keeping room in front of and behind the obstacle.
bool overlaps(const Sighting& thing, const Sighting& obstacle) {
  return std::abs(thing.x - obstacle.x) < thing.halfWidth + obstacle.halfWidth &&
         std::abs(thing.z - obstacle.z) < thing.halfDepth + obstacle.halfDepth + content::kRiderRadius;
}

// The level count must be stored before the scene loads, so that the build finds it, and the
// scenes must be registered before one is loaded by name.
void withStoredLevel(engine::Runtime& runtime, int level) {
  runtime.get<engine::store::KeyValueStore>().setInt(keys::LevelCount, level);
  registerScenes(runtime);
  runtime.loadScene("School");
}

// One play of the level by a bot; its report, or why there is none.
LevelReport play(int level, BotKind bot, const RuntimeFactory& makeRuntime, std::string& failure) {
  // A new runtime for each play keeps one bot's progress from reaching the next. An empty failure
  // on return means the report can be used.
  std::unique_ptr<engine::Runtime> runtime = makeRuntime();
  withStoredLevel(*runtime, level);
  AutoplaySettings settings;
  settings.bot = bot;
  settings.levelSeconds = kLevelSeconds;
  auto autoplay = Autoplay::attach(*runtime, settings);
  if (!autoplay) {
    failure = "the runtime has no input for the bot";
    return {};
  }
  // A cap for a bot that never finishes: 2 * 300 + 60 = 660 seconds of game time, about 39600
  // frames.
  const int frames = static_cast<int>((2.0 * kLevelSeconds + 60.0) / kFrame);
  for (int i = 0; i < frames && !autoplay->finished(); ++i) runtime->frame(kFrame);
  autoplay->detach();
  // The bot's own reason comes first and the general one below only fills a blank. A failure can
  // come back together with a report, so callers must test failure before reading it.
  if (!autoplay->failure().empty()) failure = autoplay->failure();
  if (autoplay->reports().empty()) {
    if (failure.empty()) failure = "the level neither completed nor failed";
    return {};
  }
  return autoplay->reports().front();
}

}  // namespace

// Needs only the record. Each rule is tested on its own, so one bad record can yield several
// faults.
std::vector<std::string> entryFaults(const LevelData& level) {
  std::vector<std::string> faults;
  std::size_t letters = 0;
  for (const std::string& word : level.Words) {
    const std::vector<std::string> characters = engine::splitCharacters(word);
    letters += characters.size();
    for (const std::string& c : characters) {
      const auto& alphabet = content::letterAlphabet();
      if (std::find(alphabet.begin(), alphabet.end(), c) == alphabet.end()) {
        faults.push_back("\"" + word + "\": no letter shape for \"" + c + "\"");
      }
    }
  }
  if (level.Words.empty()) faults.push_back("no words");
  if (letters < static_cast<std::size_t>(kFewestLetters) ||
      letters > static_cast<std::size_t>(content::kMostLettersForTheRow)) {
    faults.push_back(std::to_string(letters) + " letters; a level has " + std::to_string(kFewestLetters) + " to " +
                     std::to_string(content::kMostLettersForTheRow));
  }
  // Positions are counted over all words together: three words of four letters need 12 entries.
  if (level.wordPos.size() < letters) {
    faults.push_back(std::to_string(level.wordPos.size()) + " wordPos entries for " + std::to_string(letters) +
                     " letters");
  }
  if (level.diamond.size() < level.Words.size()) {
    faults.push_back(std::to_string(level.diamond.size()) + " diamond entries for " +
                     std::to_string(level.Words.size()) + " words");
  }
  // One entry fewer than there are words is enough: three words need two. Adding 1 on the left
  // avoids subtracting from an unsigned size, which would wrap around for a record with no words.
  if (level.BigDoorPos.size() + 1 < level.Words.size()) {
    faults.push_back(std::to_string(level.BigDoorPos.size()) + " BigDoorPos entries for " +
                     std::to_string(level.Words.size()) + " words");
  }
  // An empty list passes here, which is why Wall gets its own test for emptiness below.
  auto boxed = [&](const std::vector<engine::ObjectPtr>& list, const char* field) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i] || !list[i]->getComponent<engine::BoxCollider>()) {
        faults.push_back(std::string(field) + "[" + std::to_string(i) + "] is not a template with a box collider");
      }
    }
  };
  boxed(level.diamond, "diamond");
  boxed(level.Wall, "Wall");
  if (level.Wall.empty()) faults.push_back("no Wall entries");
  for (std::size_t i = 0; i < level.Objects.size(); ++i) {
    if (!level.Objects[i].original) faults.push_back("Objects[" + std::to_string(i) + "] names no template");
  }
  return faults;
}

// Walks the rows from near to far, carrying the x ranges the rider can be in after each one. The
// list is taken by value because it is sorted here. The speed is a divisor and must be above zero.
std::vector<std::string> laneFaults(std::vector<Sighting> obstacles, float speed) {
  std::vector<std::string> faults;
  std::stable_sort(obstacles.begin(), obstacles.end(),
                   [](const Sighting& a, const Sighting& b) { return a.z + a.halfDepth > b.z + b.halfDepth; });
  std::vector<Gap> reachable{{reach::kMinX, reach::kMaxX}};
  float behind = 0.0f;  // the far end of the row before
  for (std::size_t i = 0; i < obstacles.size();) {
    // A row: the obstacles that overlap one another along the corridor.
    std::vector<const Sighting*> row{&obstacles[i]};
    const float nearEnd = obstacles[i].z + obstacles[i].halfDepth;
    float farEnd = obstacles[i].z - obstacles[i].halfDepth;
    // The far end moves out as obstacles join, so a row can be a chain. Spans -10 to -14, -13 to
    // -17 and -16 to -18 form one row, though the first and last do not meet.
    for (++i; i < obstacles.size() && obstacles[i].z + obstacles[i].halfDepth > farEnd; ++i) {
      row.push_back(&obstacles[i]);
      farEnd = std::min(farEnd, obstacles[i].z - obstacles[i].halfDepth);
    }
    // How far he can shift sideways in the free stretch between rows. With 12 units free at speed
    // 10 that is 5 * 12 / 10 = 6. The max stops a row that begins at or before the start from
    // giving a negative shift.
    const float steer = kLateralSpeed * std::max(behind - nearEnd, 0.0f) / speed;
    std::vector<Gap> next;
    for (const Gap& gap : gapsBeside(row)) {
      for (const Gap& from : reachable) {
        // Widens the old range by the steering distance and intersects it with the gap. From 2 to
        // 3 with a steer of 1.5 he covers 0.5 to 4.5, so a gap of -3 to 1 leaves 0.5 to 1.
        const Gap meet{std::max(gap.from, from.from - steer), std::min(gap.to, from.to + steer)};
        if (meet.to >= meet.from) next.push_back(meet);
      }
    }
    if (next.empty()) {
      faults.push_back("no lane the rider can steer into through the obstacles at z " + number(nearEnd) + " .. " +
                       number(farEnd) + (gapsBeside(row).empty() ? " (they close the corridor)" : ""));
      // Carry on as if he had got through, using the row's own gaps or the full reach if it has
      // none, so that later rows are still judged and this fault does not repeat for each of them.
      next = gapsBeside(row);
      if (next.empty()) next = {{reach::kMinX, reach::kMaxX}};
    }
    reachable = next;
    behind = farEnd;
  }
  return faults;
}

LevelCheck checkLevel(int level, const RuntimeFactory& makeRuntime) {
  LevelCheck out;
  out.level = level;
  auto fault = [&](std::string what) { out.faults.push_back(std::move(what)); };
  {
    // The capture is made before the runtime so that it covers the whole build. Both end with this
    // block, before the bots start.
    engine::debug::Capture log;
    std::unique_ptr<engine::Runtime> runtime = makeRuntime();
    withStoredLevel(*runtime, level);
    runtime->frame(kFrame);
    for (const engine::debug::Line& line : log.lines()) {
      if (line.level >= engine::debug::Level::Warning) fault("the build says: " + line.text);
    }
    // These statics are read only after the frame has run, and are used only while this runtime
    // lives.
    const UIManager* hud = UIManager::instante;
    const LevelGenerate* builder = LevelGenerate::instante;
    if (!hud || hud->setUpCount() != 1 || !builder || !builder->Level) {
      fault("the build does not run to the hand-over to the HUD");
      // With no finished build there is nothing to measure, so the bots are skipped too.
      return out;
    }
    for (std::string& f : entryFaults(builder->levelData)) fault(std::move(f));
    const Built built = measure(*runtime->activeScene(), *builder->Level);

    for (std::size_t w = 0; w < built.words.size(); ++w) {
      // The "?" stands in when more groups of cubes were laid than the record has words.
      const std::string& word = w < builder->levelData.Words.size() ? builder->levelData.Words[w] : "?";
      const auto& cubes = built.words[w];
      for (std::size_t i = 0; i < cubes.size(); ++i) {
        const Sighting& cube = cubes[i];
        const std::string which = "\"" + word + "\" letter " + std::to_string(i) + " at " + at({cube.x, 0, cube.z});
        if (cube.x < reach::kMinX || cube.x > reach::kMaxX) {
          fault(which + ": out of the rider's reach " + number(reach::kMinX) + " .. " + number(reach::kMaxX));
        }
        // z falls along the way, so the letter before minus this one is positive: -20 then -29
        // gives 9 and passes, -20 then -27 gives 7 and fails. Only letters within one word are
        // compared.
        if (i > 0 && cubes[i - 1].z - cube.z < kMinLetterGap) {
          fault(which + ": " + number(cubes[i - 1].z - cube.z) + " after the letter before; at least " +
                number(kMinLetterGap) + " to steer");
        }
        if (i > 0 && std::abs(cube.x - cubes[i - 1].x) > kMaxSideways) {
          fault(which + ": " + number(std::abs(cube.x - cubes[i - 1].x)) + " aside from the letter before; at most " +
                number(kMaxSideways));
        }
        for (const Sighting& o : built.obstacles) {
          if (overlaps(cube, o)) fault(which + ": on the obstacle at " + at({o.x, 0, o.z}));
        }
      }
    }
    for (const Sighting& p : built.pickups) {
      if (p.x < reach::kMinX || p.x > reach::kMaxX) fault("a pickup at " + at({p.x, 0, p.z}) + " is out of reach");
      for (const Sighting& o : built.obstacles) {
        if (overlaps(p, o)) fault("a pickup at " + at({p.x, 0, p.z}) + " is on the obstacle at " + at({o.x, 0, o.z}));
      }
    }
    for (std::string& f : laneFaults(built.obstacles, kRiderSpeed)) fault(std::move(f));
    // Smaller is farther: a wall face at -210 with floor to -200 is a fault.
    if (built.endWall < built.floorEnd) fault("the finish area ends past the corridor's floor");
  }

  // Pairs a bot with its slot in the result, so each play writes its report straight into out.
  struct Play {
    BotKind bot;
    LevelReport* report;
  };
  for (const Play& p :
       {Play{BotKind::Letters, &out.letters}, Play{BotKind::Half, &out.half}, Play{BotKind::Straight, &out.straight}}) {
    // Below that level the straight report keeps its default values.
    if (p.bot == BotKind::Straight && level < kStraightFailsFrom) continue;
    std::string failure;
    *p.report = play(level, p.bot, makeRuntime, failure);
    const std::string who = std::string("the ") + botName(p.bot) + " bot";
    if (!failure.empty()) {
      fault(who + ": " + failure);
      continue;
    }
    const LevelReport& r = *p.report;
    const std::string outcome = r.complete ? "completes it with " + std::to_string(r.lettersMatched) + " of " +
                                                 std::to_string(r.lettersTotal) + " letters on " +
                                                 std::to_string(r.multiplier) + "X"
                                           : "fails it";
    // Completing is not enough here: one letter missed, or any multiplier other than 10, is a
    // fault.
    if (p.bot == BotKind::Letters && !(r.complete && r.lettersMatched == r.lettersTotal && r.multiplier == 10)) {
      fault(who + " " + outcome + ", not with every letter on 10X");
    }
    if (p.bot == BotKind::Half && !(r.complete && r.multiplier < 10)) fault(who + " " + outcome + ", not below 10X");
    if (p.bot == BotKind::Straight && r.complete) fault(who + " " + outcome + ": nothing blocks the middle lane");
  }
  return out;
}

}  // namespace game::levels
