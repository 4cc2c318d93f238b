#pragma once
// The debug log: developer lines (UTF-8; several are Turkish) that go to
// stderr and to any sink a test installs. Nothing here is shown to the player.
//
// A line longer than kMaxLineBytes is cut at a character boundary and ends
// with "... (N more bytes)": a message that quotes outside text (a record, a
// stored value) stays one readable line whatever that text holds.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::debug {

enum class Level { Info, Warning, Error };

inline constexpr std::size_t kMaxLineBytes = 4096;

struct Line {
  Level level;
  std::string text;
};

using Sink = std::function<void(const Line&)>;

void log(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(Level level, std::string_view text);

// Sinks are called in the order they were added; the returned id removes one.
int addSink(Sink sink);
void removeSink(int id);
// Whether lines are echoed to stderr (on by default).
void setEcho(bool on);

// Collects every line written while it lives; for tests.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  // Lines equal to `text`, and lines containing it.
  int count(std::string_view text) const;
  bool contains(std::string_view fragment) const;
  void clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int id_;
};

}  // namespace engine::debug
