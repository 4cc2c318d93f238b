// The folders of the game include one another one way only: the table in
// game/README.md says which folder may include which, and every include of
// the sources follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Rules {
  std::map<std::string, std::set<std::string>> folders;  // folder -> the folders it may include
  std::map<std::string, std::set<std::string>> kept;     // header -> the other folders that may include it
};

// The tables of the README's sections on folders and on headers kept to a
// few folders.
Rules readRules(const fs::path& readme) {
  Rules rules;
  std::istringstream lines(readFile(readme));
  const std::regex row(R"(^\|\s*`([a-z_/.]+)`\s*\|[^|]*\|([^|]*)\|\s*$)");
  const std::regex name("`([a-z_]+)`");
  std::map<std::string, std::set<std::string>>* table = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) {
      table = line == "## Folders and the way includes go" ? &rules.folders
              : line == "## Headers kept to a few folders" ? &rules.kept
                                                           : nullptr;
    }
    std::smatch m;
    if (!table || !std::regex_match(line, m, row)) continue;
    std::set<std::string>& allowed = (*table)[m[1]];
    const std::string cell = m[2];
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), name); it != std::sregex_iterator(); ++it) {
      allowed.insert((*it)[1]);
    }
  }
  return rules;
}

// The folder an include path or a source path (relative to the root) is in:
// "game/hud/ui_manager.h" -> "hud", "app/run.h" -> "app"; empty for others.
std::string folderOf(const std::string& path) {
  static const std::regex gamePath(R"(^game/([^/]+)/.*)");
  static const std::regex topPath(R"(^(app|bench|engine)/.*)");
  std::smatch m;
  if (std::regex_match(path, m, gamePath)) return m[1];
  if (std::regex_match(path, m, topPath)) return m[1];
  return "";
}

// Every include under engine/, game/, app/ and bench/ of `root` (tests and
// their fixtures aside) that the table of root/game/README.md does not allow,
// as "file: includes \"header\" (from folder to folder)".
std::vector<std::string> includeViolations(const fs::path& root) {
  std::vector<std::string> faults;
  const Rules rules = readRules(root / "game" / "README.md");
  if (rules.folders.empty()) faults.push_back("game/README.md has no table of folders");
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const char* top : {"engine", "game", "app", "bench"}) {
    if (!fs::is_directory(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (file.find("/tests/") != std::string::npos) continue;
      const std::string from = folderOf(file);
      if (from.empty()) continue;  // game/ itself holds no sources
      auto rule = rules.folders.find(from);
      if (rule == rules.folders.end()) {
        faults.push_back(file + ": its folder \"" + from + "\" is not in game/README.md's table");
        continue;
      }
      std::istringstream lines(readFile(entry.path()));
      for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string header = m[1];
        const std::string to = folderOf(header);
        if (to.empty() || to == from || to == "engine") continue;
        if (!rule->second.count(to)) {
          faults.push_back(file + ": includes \"" + header + "\" (from " + from + " to " + to + ")");
        } else if (auto kept = rules.kept.find(header); kept != rules.kept.end() && !kept->second.count(from)) {
          faults.push_back(file + ": includes \"" + header + "\", which only " + to + " and the folders listed use");
        }
      }
    }
  }
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(IncludeDirections, TheSourcesFollowTheTable) {
  const fs::path root = SKATER_SOURCE_DIR;
  const Rules rules = readRules(root / "game" / "README.md");
  for (const char* folder : {"progress", "rider", "hud", "scenes", "app", "engine"}) {
    EXPECT_TRUE(rules.folders.count(folder)) << folder;
  }
  EXPECT_FALSE(rules.folders.at("rider").count("hud"));
  EXPECT_TRUE(rules.folders.at("hud").count("rider"));
  EXPECT_EQ(rules.kept.at("game/hud/ui_manager.h"), std::set<std::string>{"scenes"});
  const std::vector<std::string> faults = includeViolations(root);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The checker on a small tree with the real tables: a forbidden include, an
// include of the executable from the game, a folder the table lacks, the
// engine reaching into the game and the HUD manager's header outside the HUD
// and the scenes are found; what the tables allow and what tests include are
// not.
TEST(IncludeDirections, AForbiddenIncludeIsFound) {
  const fs::path root = fs::path(testing::TempDir()) / "include_directions_fixture";
  fs::remove_all(root);
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  fs::create_directories(root / "game");
  fs::copy_file(fs::path(SKATER_SOURCE_DIR) / "game" / "README.md", root / "game" / "README.md");
  write("game/rider/skate_board.cpp", "#include \"game/rider/skate_board.h\"\n#include \"game/hud/ui_manager.h\"\n");
  write("game/hud/ui_manager.cpp", "#include \"game/rider/rider_hud.h\"\n#include \"engine/core/log.h\"\n");
  write("game/rider/tests/rider_test.cpp", "#include \"game/hud/ui_manager.h\"\n");
  write("game/progress/level.cpp", "  #  include \"app/run.h\"\n");
  write("game/lobby/lobby.h", "#include \"game/progress/level.h\"\n");
  write("engine/render/sprites.cpp", "#include \"game/content/track.h\"\n");
  write("app/run.cpp", "#include \"game/scenes/scenes.h\"\n");
  write("game/autoplay/autoplay.cpp", "#include \"game/hud/round_view.h\"\n#include \"game/hud/ui_manager.h\"\n");
  write("game/scenes/school.cpp", "#include \"game/hud/ui_manager.h\"\n");

  std::vector<std::string> faults = includeViolations(root);
  std::sort(faults.begin(), faults.end());
  const std::vector<std::string> expected = {
      "engine/render/sprites.cpp: includes \"game/content/track.h\" (from engine to content)",
      "game/autoplay/autoplay.cpp: includes \"game/hud/ui_manager.h\", which only hud and the folders listed use",
      "game/lobby/lobby.h: its folder \"lobby\" is not in game/README.md's table",
      "game/progress/level.cpp: includes \"app/run.h\" (from progress to app)",
      "game/rider/skate_board.cpp: includes \"game/hud/ui_manager.h\" (from rider to hud)",
  };
  EXPECT_EQ(faults, expected) << joined(faults);
  fs::remove_all(root);
}

}  // namespace
