#pragma once
// The shop script of --shop: a bot that plays the shop through the pointer
// input as a player's finger would, one action after another, and reports
// what each came to. It taps the arrow that shows the action's panel, then
// the buy control (and waits for the pick to end), the cell of the item to
// wear, the reward control (and waits for its diamonds to land) or the exit
// (and waits for the shop to close).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/autoplay/presser.h"
#include "game/autoplay/settings.h"

namespace engine {
class Runtime;
}

namespace game {

class Shop;

// What one action came to, and the store after it.
struct ShopStep {
  std::string action;  // as the script wrote it
  // "bought", "refused" (too few diamonds, or nothing left to buy), "worn",
  // "paid", "unavailable" (no gift due) or "left".
  std::string result;
  int position = -1;  // the item bought or worn
  int totalDiamonds = 0;
  std::vector<int> skateboards, bags;  // owned, in order of purchase
  int skateboardWorn = 0, bagWorn = 0;
};

class ShopBot : public engine::InputSource {
 public:
  using StepSink = std::function<void(const ShopStep&)>;

  ShopBot(engine::Runtime& runtime, std::vector<ShopAction> script, StepSink sink = {});
  // Makes a bot and adds it to the runtime's Input service; nullptr (logged)
  // when the runtime has none.
  static std::shared_ptr<ShopBot> attach(engine::Runtime& runtime, std::vector<ShopAction> script, StepSink sink = {});
  void detach();

  void poll(engine::Input& input, std::uint64_t frame, double time) override;

  // Every action done, or the script given up.
  bool finished() const { return finished_; }
  const std::string& failure() const { return failure_; }
  const std::vector<ShopStep>& steps() const { return steps_; }

 private:
  // Tapping toward the action (an arrow first, the pause before a tap),
  // awaiting the outcome of its tap, or done (reported without a tap).
  enum class Progress { Tapping, Awaiting, Done };

  void step(engine::Input& input, double time);
  Progress act(engine::Input& input, Shop& shop, const ShopAction& action, double time);
  static Progress tapped(bool tap);
  // Reports the action's outcome once there is one; true then.
  bool outcome(Shop* shop, const ShopAction& action);
  void nextAction();
  void report(const ShopAction& action, std::string result, int position);
  void giveUp(std::string why);

  engine::Runtime& runtime_;
  std::vector<ShopAction> script_;
  StepSink sink_;
  engine::Input* input_ = nullptr;
  Presser presser_;
  std::size_t next_ = 0;
  bool awaiting_ = false;  // the action's own tap is made: its outcome is awaited
  std::size_t ownedBefore_ = 0;
  double since_ = -1.0;  // when the action began
  bool finished_ = false;
  std::string failure_;
  std::vector<ShopStep> steps_;
};

}  // namespace game
