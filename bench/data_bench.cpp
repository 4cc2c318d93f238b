// Reading level records: the largest shipped record and the largest record
// the reader takes (100 words of 32 letters, 4,096 wall segments). The time
// per entry stays the same from one to the other: reading is linear in the
// record's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "engine/data/records.h"
#include "game/content/track.h"
#include "game/progress/level_data.h"

namespace {

namespace fs = std::filesystem;

// The largest record within the reader's bounds, as text.
std::string largestReadableRecord() {
  std::string words, positions, doors, diamonds, walls;
  // Puts a comma before each entry but the first, so the joined list has no trailing comma, which
  // JSON would reject.
  auto item = [](std::string& list, const std::string& entry) {
    if (!list.empty()) list += ',';
    list += entry;
  };
  for (std::size_t w = 0; w < game::kMaxWords; ++w) {
    // Each word is one letter repeated to full length; the letter wraps after Z, so word 26 is all
    // A again.
    item(words, '"' + std::string(game::kMaxWordLetters, static_cast<char>('A' + w % 26)) + '"');
    item(diamonds, "\"Diamonds1\"");
    // Doors stand between words, one fewer than the words: 100 words give 99 doors, from z -600 to
    // -59400.
    if (w + 1 < game::kMaxWords) item(doors, "[0,0,-" + std::to_string(600 * (w + 1)) + "]");
    // One position per letter, 3,200 in all, with z starting over in each word. The first comes
    // out as -0, which is still a valid JSON number.
    for (std::size_t i = 0; i < game::kMaxWordLetters; ++i) item(positions, "[1.5,0,-" + std::to_string(10 * i) + "]");
  }
  for (std::size_t i = 0; i < game::kMaxEntries; ++i) item(walls, "\"Wall13\"");
  return "{\"LevelName\":\"Largest\",\"Words\":[" + words + "],\"wordPos\":[" + positions + "],\"BigDoorPos\":[" +
         doors + "],\"diamond\":[" + diamonds + "],\"Wall\":[" + walls + "],\"letter\":[]}";
}

void BM_ReadLevelRecord(benchmark::State& state, bool largestReadable) {
  bench::QuietProgressFolder folder("records");
  fs::create_directories(folder.path() / "NewLevels");
  const fs::path file = folder.path() / "NewLevels" / "Level 1.json";
  if (largestReadable) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read or measured.
    std::ofstream(file, std::ios::binary) << largestReadableRecord();
  } else {
    fs::copy_file(
        fs::path(SKATER_ASSETS_DIR) / "NewLevels" / ("Level " + std::to_string(bench::kLargestRecord) + ".json"), file);
  }
  const engine::data::Records records(folder.path());
  engine::data::TemplateCatalogue catalogue;
  game::content::registerTemplates(catalogue);
  std::size_t entries = 0;
  for (auto _ : state) {
    const game::LevelDataResult loaded = game::loadLevelData(records, catalogue, game::levelRecordPath(1));
    if (!loaded) {
      state.SkipWithError(loaded.error.c_str());
      return;
    }
    const game::LevelData& level = *loaded.value;
    // Counts what the last load returned, not what was written; the largest readable record gives
    // 100 + 3,200 + 99 + 100 + 4,096 = 7,595.
    entries =
        level.Words.size() + level.wordPos.size() + level.BigDoorPos.size() + level.diamond.size() + level.Wall.size();
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
  state.counters["entries"] = static_cast<double>(entries);
  // The rate is entries times iterations per second, and inverting it gives seconds per entry:
  // 7,595 entries read in 7.595 ms show as 1 µs.
  state.counters["per_entry"] = benchmark::Counter(
      static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ReadLevelRecord, largest_shipped, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadLevelRecord, largest_readable, true)->Unit(benchmark::kMicrosecond);

}  // namespace
