/*
 * Sends each debug line to stderr and to the registered sinks. All the functions share one
 * Registry, which holds the sinks, the next id and the echo switch. The level helpers go through
 * write, which cuts the text once, so stderr and sinks get the same words; only stderr gets the
 * level prefix.
 */
#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/text.h"

namespace engine::debug {
namespace {

struct Registry {
  std::vector<std::pair<int, Sink>> sinks;
  int nextId = 1;
  bool echo = true;
};

Registry& registry() {
  // Built on first use, so logging also works during the initialization of other statics.
  static Registry r;
  return r;
}

const char* prefix(Level level) {
  switch (level) {
    case Level::Warning:
      return "warning: ";
    case Level::Error:
      return "error: ";
    default:
      return "";
  }
}

}  // namespace

void write(Level level, std::string_view text) {
  Registry& r = registry();
  Line line{level, cutText(text, kMaxLineBytes)};
  if (r.echo) {
    std::fprintf(stderr, "%s%s\n", prefix(level), line.text.c_str());
  }
  // A sink may remove itself while it runs: iterate over a copy.
  auto sinks = r.sinks;
  // A sink removed by an earlier one still gets this line; one added meanwhile starts with the
  // next.
  for (auto& [id, sink] : sinks) sink(line);
}

void log(std::string_view text) { write(Level::Info, text); }
void warning(std::string_view text) { write(Level::Warning, text); }
void error(std::string_view text) { write(Level::Error, text); }

int addSink(Sink sink) {
  Registry& r = registry();
  int id = r.nextId++;
  r.sinks.emplace_back(id, std::move(sink));
  return id;
}

void removeSink(int id) {
  auto& sinks = registry().sinks;
  // An id that is not registered leaves the list unchanged.
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (it->first == id) {
      sinks.erase(it);
      return;
    }
  }
}

void setEcho(bool on) { registry().echo = on; }

// The sink holds this, so the capture must stay at its address until the destructor removes it.
Capture::Capture() : id_(addSink([this](const Line& line) { lines_.push_back(line); })) {}
Capture::~Capture() { removeSink(id_); }

int Capture::count(std::string_view text) const {
  int n = 0;
  // Compares with the text as cut by write, without the level prefix.
  for (const Line& line : lines_) n += line.text == text ? 1 : 0;
  return n;
}

bool Capture::contains(std::string_view fragment) const {
  for (const Line& line : lines_) {
    if (line.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

}  // namespace engine::debug
