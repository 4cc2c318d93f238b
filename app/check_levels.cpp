/*
 * Runs the shipped level records through checkLevel and prints a verdict for each, and separately
 * swaps a freshly built level for a corridor of given words. The check hands checkLevel a factory
 * instead of a runtime, so that plays can start from a new engine and an empty store. The word
 * swap works as a stage on a running engine that waits for the builder and then acts once.
 */
#include "app/check_levels.h"

#include <memory>
#include <ostream>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/progress/level_generate.h"
#include "game/scenes/level_check.h"

namespace app {

int runLevelCheck(const Options& options, const std::filesystem::path& assets, std::ostream& out, std::ostream& err) {
  const auto makeRuntime = [&] {
    engine::RuntimeSettings settings;
    settings.seed = options.seed;
    auto runtime = std::make_unique<engine::Runtime>(settings);
    // Progress is kept in memory, so the plays neither read nor change the player's saved
    // progress.
    provideServices(*runtime, engine::store::makeMemoryStore(), assets);
    return runtime;
  };
  // Zero stands for no --check-level, which is why the option parser refuses it as a record
  // number. With record 7, first and last are both 7 and one record is checked.
  const int first = options.checkLevel ? static_cast<int>(options.checkLevel) : 1;
  const int last = options.checkLevel ? first : game::kShippedLevelRecords;
  // The plays log every level's lines; the faults say what matters.
  engine::debug::setEcho(false);
  int passed = 0;
  for (int level = first; level <= last; ++level) {
    const game::levels::LevelCheck check = game::levels::checkLevel(level, makeRuntime);
    out << "level " << level << ": ";
    if (check.faults.empty()) {
      ++passed;
      out << "ok (letters bot " << check.letters.multiplier << "X in " << check.letters.gameSeconds << " s, half bot "
          << check.half.lettersMatched << " of " << check.half.lettersTotal << " letters, " << check.half.multiplier
          << "X";
      if (level >= game::levels::kStraightFailsFrom) out << ", straight bot fails";
      out << ")\n";
    } else {
      out << check.faults.size() << " fault" << (check.faults.size() == 1 ? "" : "s") << "\n";
      for (const std::string& f : check.faults) out << "  " << f << "\n";
    }
    out << std::flush;
  }
  engine::debug::setEcho(true);
  const int checked = last - first + 1;
  out << "skater: " << passed << " of " << checked << " level record" << (checked == 1 ? "" : "s") << " pass\n";
  if (passed != checked) err << "skater: the level check found faults\n";
  return passed == checked ? 0 : 1;
}

void spawnWordsOnceBuilt(engine::Runtime& runtime, std::vector<std::string> words) {
  // Shared through a pointer because the lambda's own captures are const and it may be copied.
  auto done = std::make_shared<bool>(false);
  runtime.addStage(engine::Stage::Tweens, [done, words = std::move(words)](float) {
    game::LevelGenerate* builder = game::LevelGenerate::instante;
    // Polled each frame until the builder exists and has a level. After the swap the stage stays
    // in place but returns here, so a level built later is left alone.
    if (*done || !builder || !builder->Level) return;
    *done = true;
    // The words go in before the calls, so that SpawnWord finds them, and the old level is deleted
    // before the new one is spawned.
    builder->word = words;
    builder->call("DeleteLevel");
    builder->call("SpawnWord");
  });
}

}  // namespace app
