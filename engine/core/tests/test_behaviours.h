#pragma once
// Small behaviours shared by the core tests.
#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace engine::fixtures {

// Records every lifecycle call as "<name>.<call>" into a shared journal.
class Recorder : public Cloneable<Recorder, Behaviour> {
 public:
  Recorder(std::vector<std::string>* journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  void onCreated() override { note("created"); }
  void onEnable() override { note("enable"); }
  void onFirstFrame() override { note("first"); }
  void onFrame() override { note("frame"); }
  void onAfterMovement() override { note("after"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void onHostPause(bool paused) override { note(paused ? "pause" : "resume"); }

 private:
  void note(const char* what) { journal_->push_back(label_ + "." + what); }
  std::vector<std::string>* journal_;
  std::string label_;
};

}  // namespace engine::fixtures
