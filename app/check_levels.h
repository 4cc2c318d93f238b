#pragma once
// `skater --check-levels`: the level check of game/scenes/level_check.h on
// the records of the assets folder, one line per record, and
// `--spawn-words`: the procedural builder's corridor in place of the record's.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.h"

namespace engine {
class Runtime;
}

namespace app {

// Checks every shipped record (or --check-level N) and says how each went:
// 0 when all pass, 1 otherwise.
int runLevelCheck(const Options& options, const std::filesystem::path& assets, std::ostream& out, std::ostream& err);

// Once the track builder of the open scene has built its level, it deletes
// it and builds the corridor of `words` instead (in that same frame).
void spawnWordsOnceBuilt(engine::Runtime& runtime, std::vector<std::string> words);

}  // namespace app
