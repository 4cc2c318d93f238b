// Long runs of the real game binary, outside the normal suite (CTest label
// `soak`: `ctest --preset soak` runs 50 kills and the 1,000-level soak;
// scripts/kill-test N runs the kills at any length):
//
//   skater_soak kill N SKATER [SEED]
//     Plays the autoplay (chests included) and the shop script in turn over
//     one data folder, killing the process with SIGKILL at a random moment of
//     each run until N kills are done. After every run the store passes
//     PRAGMA integrity_check, keeps every value a run acknowledged (a report
//     line or a shop line, printed after the store took the write), owned
//     items never vanish, the diamond total falls only by a purchase, and the
//     next start builds a level. A last run then plays a level to the end.
//
//   skater_soak levels N SKATER
//     Autoplays N levels in one process and compares the peak resident memory
//     while the last 100 levels play with that of the first 100: within 2%.
//
// Each prints its figures and ends with status 0 when every check held.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/progress/player_prefs_data.h"
#include "game/progress/store_keys.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int kPrice = 1000;              // of one pick in the shop, either panel
constexpr std::size_t kItemsForSale = 5;  // a panel

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---------------------------------------------------------------- a child

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
  std::string pending;
  std::vector<std::string> lines;
  Clock::time_point started = Clock::now();
};

// Starts SKATER with `args`, its output read through a pipe and its log lines
// written to `log`.
Child launch(const std::string& skater, const std::vector<std::string>& args, const fs::path& log) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    std::perror("pipe");
    std::exit(2);
  }
  Child c;
  c.pid = fork();
  if (c.pid < 0) {
    std::perror("fork");
    std::exit(2);
  }
  if (c.pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(skater.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(skater.c_str(), argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  c.out = pipeEnds[0];
  return c;
}

// Reads what the child printed, waiting up to `ms`; false at the end of its
// output.
bool readFor(Child& c, int ms) {
  pollfd p{c.out, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(c.out, buffer, sizeof buffer);
  if (n <= 0) return false;
  c.pending.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = c.pending.find('\n')) != std::string::npos;) {
    c.lines.push_back(c.pending.substr(0, end));
    c.pending.erase(0, end + 1);
  }
  return true;
}

// Waits for the child's end, killing it after `killAfter` seconds when set;
// its wait status.
int finish(Child& c, std::optional<double> killAfter, bool& killed) {
  killed = false;
  bool open = true;
  while (open) {
    const double left = killAfter ? *killAfter - secondsSince(c.started) : 1.0;
    if (killAfter && left <= 0) {
      kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
    open = readFor(c, std::max(1, static_cast<int>(std::min(left, 0.05) * 1000)));
  }
  int status = 0;
  waitpid(c.pid, &status, 0);
  while (readFor(c, 0)) {
  }
  close(c.out);
  // Killed after its output ended: it had finished on its own.
  if (killed && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) killed = false;
  return status;
}

// ------------------------------------------------------------ the store

struct Saved {
  long long diamonds = 0;
  long long levelIndex = 0;
  long long levelCount = 1;
  std::set<int> boards, bags;
  std::size_t owned() const { return boards.size() + bags.size(); }
};

struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(const fs::path& file) { sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr); }
  ~Sqlite() { sqlite3_close(db); }
  std::vector<std::string> column(const std::string& sql, const std::string& bind = {}) {
    std::vector<std::string> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      return {"error: " + std::string(sqlite3_errmsg(db))};
    if (!bind.empty()) sqlite3_bind_text(s, 1, bind.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(s, 0);
      rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(s);
    return rows;
  }
};

// The file's integrity, "ok" or what SQLite found.
std::string integrity(const fs::path& file) {
  if (!fs::exists(file)) return "ok";  // killed before the store was made
  Sqlite db(file);
  const std::vector<std::string> rows = db.column("PRAGMA integrity_check");
  return rows.size() == 1 ? rows.front() : (rows.empty() ? "no result" : rows.front());
}

Saved readSaved(const fs::path& file) {
  Saved s;
  if (!fs::exists(file)) return s;
  Sqlite db(file);
  auto number = [&](const char* key, long long fallback) {
    const auto rows = db.column("SELECT v FROM kv WHERE k = ?1", key);
    return rows.empty() ? fallback : std::atoll(rows.front().c_str());
  };
  auto list = [&](const char* key) {
    const auto rows = db.column("SELECT v FROM kv WHERE k = ?1", key);
    std::set<int> out;
    if (rows.empty()) return out;
    for (int v : game::PlayerPrefsData::decodeList(rows.front()).value_or(std::vector<int>{})) out.insert(v);
    return out;
  };
  s.diamonds = number(keys::TotalDiamond, 0);
  s.levelIndex = number(keys::LevelIndex, 0);
  s.levelCount = number(keys::LevelCount, 1);
  s.boards = list(keys::ShopSkateBoard);
  s.bags = list(keys::ShopBagIndex);
  return s;
}

bool contains(const std::set<int>& all, const std::set<int>& some) {
  return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

// ------------------------------------------------------------ the kill test

struct Tally {
  int runs = 0, kills = 0, acknowledged = 0, purchases = 0, levels = 0, restocks = 0;
  int integrityFailures = 0, lostWrites = 0, unexplainedFalls = 0, vanishedItems = 0, failedStarts = 0;
  int faults() const { return integrityFailures + lostWrites + unexplainedFalls + vanishedItems + failedStarts; }
};

// What a run acknowledged last: the values the store held when it printed a
// line.
struct Acknowledged {
  std::optional<long long> diamonds;
  std::optional<long long> levelCount;
  std::set<int> boards, bags;
  std::size_t owned() const { return boards.size() + bags.size(); }
};

// `before`: the items owned when the run started.
Acknowledged acknowledgedBy(const std::vector<std::string>& lines, const Saved& before, Tally& tally) {
  Acknowledged a;
  a.boards = before.boards;
  a.bags = before.bags;
  for (const std::string& line : lines) {
    if (line.empty() || line.front() != '{') continue;
    const Json j = Json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.contains("total_diamonds")) continue;
    ++tally.acknowledged;
    a.diamonds = j["total_diamonds"].get<long long>();
    if (j.contains("level") && j.value("result", "") == "complete") {
      a.levelCount = j["level"].get<long long>() + 1;
      ++tally.levels;
    }
    if (j.contains("skateboards")) {
      a.boards = j["skateboards"].get<std::set<int>>();
      a.bags = j["bags"].get<std::set<int>>();
      if (j.value("result", "") == "bought") ++tally.purchases;
    }
  }
  return a;
}

void fault(int& counter, int run, const std::string& what) {
  ++counter;
  std::cerr << "kill-test: after run " << run << ": " << what << "\n";
}

// A start on the folder builds a level: the corridor's objects are there.
bool startBuildsALevel(const std::string& skater, const fs::path& data, const fs::path& log) {
  Child c = launch(skater,
                   {"--headless", "--scene", "School", "--frames", "2", "--dump-scene", "--data", data.string()}, log);
  bool killed = false;
  const int status = finish(c, 60.0, killed);
  const bool corridor = std::any_of(c.lines.begin(), c.lines.end(),
                                    [](const std::string& l) { return l.rfind("{\"path\":\"Level/", 0) == 0; });
  return !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0 && corridor;
}

int killTest(int wanted, const std::string& skater, unsigned seed) {
  const fs::path dir = fs::temp_directory_path() / ("skater-kill-test-" + std::to_string(getpid()));
  const fs::path data = dir / "data";
  const fs::path file = data / "progress.sqlite";
  const fs::path log = dir / "child.log";
  fs::remove_all(dir);
  fs::create_directories(data);
  {
    // A first start makes the store; diamonds for the first purchases, so
    // that the shop's writes are killed from the start.
    Child c = launch(skater, {"--headless", "--frames", "1", "--data", data.string()}, log);
    bool killed = false;
    finish(c, std::nullopt, killed);
    Sqlite db(file);
    db.column("INSERT OR REPLACE INTO kv VALUES('" + std::string(keys::TotalDiamond) + "', 3000)");
  }
  std::mt19937 random(seed);
  Saved known = readSaved(file);
  // The shop script buys one of each and wears the first item owned, or the
  // default while none is (a wear of an item not owned fails the script).
  const auto shopScript = [](const Saved& s) {
    return std::string("reward,buy-skateboard,wear-skateboard:") + (s.boards.empty() ? "0" : "1") +
           ",buy-bag,wear-bag:" + (s.bags.empty() ? "0" : "1") + ",exit";
  };
  const auto command = [&](std::size_t which) -> std::vector<std::string> {
    if (which == 0) return {"--headless", "--autoplay", "--levels", "2", "--data", data.string()};
    return {"--headless", "--shop", shopScript(known), "--data", data.string()};
  };
  constexpr std::size_t kCommands = 2;
  std::vector<double> length(kCommands, 0.0);  // seconds of an unkilled run, found by the first
  Tally tally;
  const Clock::time_point start = Clock::now();
  for (int run = 0; tally.kills < wanted; ++run) {
    const std::size_t which = static_cast<std::size_t>(run) % kCommands;
    std::optional<double> killAfter;
    if (length[which] > 0) killAfter = std::uniform_real_distribution<double>(0.0, length[which])(random);
    Child c = launch(skater, command(which), log);
    bool killed = false;
    const int status = finish(c, killAfter, killed);
    ++tally.runs;
    if (killed) {
      ++tally.kills;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fault(tally.failedStarts, run,
            "the run ended with status " + std::to_string(status) + " (see " + log.string() + ")");
    } else if (length[which] == 0) {
      length[which] = secondsSince(c.started);
    }

    const std::string check = integrity(file);
    if (check != "ok") {
      fault(tally.integrityFailures, run, "integrity_check: " + check);
      break;
    }
    const Saved now = readSaved(file);
    const Acknowledged ack = acknowledgedBy(c.lines, known, tally);
    if (!contains(now.boards, known.boards) || !contains(now.bags, known.bags) || !contains(now.boards, ack.boards) ||
        !contains(now.bags, ack.bags)) {
      fault(tally.vanishedItems, run, "an owned item is gone");
    }
    // Diamonds fall only by the price of what was bought since.
    const auto boughtSince = [&](std::size_t owned) {
      return static_cast<long long>(now.owned() > owned ? now.owned() - owned : 0) * kPrice;
    };
    if (now.diamonds < known.diamonds - boughtSince(known.owned())) {
      fault(tally.unexplainedFalls, run,
            "the diamonds fell from " + std::to_string(known.diamonds) + " to " + std::to_string(now.diamonds));
    }
    if (ack.diamonds && now.diamonds < *ack.diamonds - boughtSince(ack.owned())) {
      fault(tally.lostWrites, run,
            "the acknowledged total " + std::to_string(*ack.diamonds) + " is " + std::to_string(now.diamonds));
    }
    if (now.levelIndex < known.levelIndex || now.levelCount < known.levelCount ||
        (ack.levelCount && now.levelCount < *ack.levelCount)) {
      fault(tally.lostWrites, run, "the level went back to " + std::to_string(now.levelCount));
    }
    if (killed && !startBuildsALevel(skater, data, log)) {
      fault(tally.failedStarts, run, "the start after the kill built no level");
    }
    known = now;
    if (now.boards.size() >= kItemsForSale && now.bags.size() >= kItemsForSale) {
      // Everything is bought: the items go back to the shop, so that the
      // kills keep finding purchases under way.
      Sqlite db(file);
      for (const char* key : {keys::ShopSkateBoard, keys::ShopBagIndex, keys::SkateboardIndex, keys::BagIndex}) {
        db.column("DELETE FROM kv WHERE k = ?1", key);
      }
      known = readSaved(file);
      ++tally.restocks;
    }
    if (tally.faults() > 20) break;
    if (tally.kills > 0 && killed && tally.kills % 100 == 0) {
      std::cout << "kill-test: " << tally.kills << " kills, " << tally.faults() << " faults, " << secondsSince(start)
                << " s\n"
                << std::flush;
    }
  }

  // The game plays on from what the kills left.
  Child last = launch(skater, {"--headless", "--autoplay", "--levels", "1", "--data", data.string()}, log);
  bool killed = false;
  const int status = finish(last, std::nullopt, killed);
  const bool played = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                      std::any_of(last.lines.begin(), last.lines.end(), [](const std::string& l) {
                        return l.find("\"result\":\"complete\"") != std::string::npos;
                      });
  if (!played) fault(tally.failedStarts, tally.runs, "the last run did not complete a level");

  const Saved end = readSaved(file);
  const double seconds = secondsSince(start);
  std::cout << "kill-test: seed " << seed << ", " << tally.kills << " kills in " << tally.runs << " runs, "
            << static_cast<int>(seconds) << " s (" << static_cast<int>(tally.kills * 60.0 / seconds)
            << " kills a minute); " << tally.acknowledged << " acknowledged lines (" << tally.levels << " levels, "
            << tally.purchases << " purchases, the shop restocked " << tally.restocks << " times); integrity failures "
            << tally.integrityFailures << ", acknowledged writes lost " << tally.lostWrites
            << ", unexplained diamond falls " << tally.unexplainedFalls << ", owned items vanished "
            << tally.vanishedItems << ", failed starts " << tally.failedStarts << "; the store ends at level "
            << end.levelCount << " with " << end.diamonds << " diamonds and " << end.owned() << " items\n";
  if (tally.faults() == 0) fs::remove_all(dir);
  return tally.faults() == 0 ? 0 : 1;
}

// ------------------------------------------------------------ the soak

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

int soak(int levels, const std::string& skater) {
  constexpr int kWindow = 100;
  if (levels < 2 * kWindow) {
    std::cerr << "soak: at least " << 2 * kWindow << " levels\n";
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("skater-soak-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  Child c = launch(skater,
                   {"--headless", "--autoplay", "--levels", std::to_string(levels), "--data", (dir / "data").string()},
                   dir / "child.log");
  // The peak resident size while each level plays, sampled every 20 ms and
  // whenever a level ends.
  std::vector<long> peak(static_cast<std::size_t>(levels), 0);
  std::size_t ended = 0;
  std::size_t seen = 0;
  while (readFor(c, 20)) {
    peak[std::min(ended, peak.size() - 1)] = std::max(peak[std::min(ended, peak.size() - 1)], residentKiB(c.pid));
    for (; seen < c.lines.size(); ++seen) {
      if (c.lines[seen].rfind("{\"level\"", 0) != 0) continue;
      if (ended < peak.size()) peak[ended] = std::max(peak[ended], residentKiB(c.pid));
      ++ended;
    }
  }
  int status = 0;
  waitpid(c.pid, &status, 0);
  close(c.out);
  const double seconds = secondsSince(c.started);
  const long first = *std::max_element(peak.begin(), peak.begin() + kWindow);
  const long last = *std::max_element(peak.end() - kWindow, peak.end());
  const double growth = first > 0 ? 100.0 * static_cast<double>(last - first) / static_cast<double>(first) : 100.0;
  const bool complete = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ended == static_cast<std::size_t>(levels);
  std::cout << "soak: " << ended << " of " << levels << " levels in " << static_cast<int>(seconds)
            << " s; peak resident size " << first << " KiB over the first " << kWindow << ", " << last
            << " KiB over the last " << kWindow << " (" << growth << "%; at most 2%)\n";
  if (!complete) std::cerr << "soak: the run ended with status " << status << " (see " << (dir / "child.log") << ")\n";
  const bool ok = complete && growth <= 2.0;
  if (ok) fs::remove_all(dir);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "kill") {
    const unsigned seed = args.size() > 3 ? static_cast<unsigned>(std::stoul(args[3])) : std::random_device{}();
    return killTest(std::stoi(args[1]), args[2], seed);
  }
  if (args.size() == 3 && args[0] == "levels") return soak(std::stoi(args[1]), args[2]);
  std::cerr << "usage: skater_soak kill N SKATER [SEED] | skater_soak levels N SKATER\n";
  return 2;
}
