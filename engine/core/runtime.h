#pragma once
// The runtime: one game world with its clock, its scenes and its frame loop.
//
// One frame, frame(dt), always runs in this order:
//   1. first frames  - onFirstFrame of behaviours waiting for it
//   2. input         - Stage::Input callbacks (pointer, joystick)
//   3. physics       - Stage::FixedStep callbacks once per fixed step due
//                      (accumulated frame time); contact events are delivered
//                      inside them, after each step, before any game logic;
//                      fixedStepsLeft() tells a step how many of the frame's
//                      steps remain
//   4. every frame   - onFrame of every live, started behaviour
//   5. routines      - routines whose wait is over
//   6. tweens        - Stage::Tweens callbacks
//   7. delayed calls - operations invoked by name whose delay is over
//   8. after movement- onAfterMovement
//   9. render        - Stage::Render callbacks
//  10. end of frame  - destroys made with destroy(), then a scene switch
// While the runtime is paused (setPaused) a frame runs only steps 2, 9 and
// 10: controls can still be pressed and the screen is drawn, but no game time
// passes and nothing of the game moves.
// The frame time is clamped to maximumDeltaTime; headless runs pass a fixed
// frame time, so the same inputs give the same frames.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"

namespace engine {

enum class Stage { Input, FixedStep, Tweens, Render };

using SceneBuilder = std::function<void(Scene&)>;

// How much of the frames a background load may take: its scene is built when
// the load is asked for, and its progress then climbs to 0.9 over one frame
// (High), two (Normal), four (BelowNormal) or eight (Low).
enum class LoadPriority { Low, BelowNormal, Normal, High };

// A background scene load (or unload) in progress.
class SceneLoad {
 public:
  // While activation is held, progress stops at 0.9 once the scene is loaded.
  bool allowSceneActivation = true;
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class Runtime;
  std::string name_;
  float progress_ = 0.0f;
  float step_ = 0.45f;
  bool done_ = false;
  bool unload_ = false;
  std::unique_ptr<Scene> scene_;
};

struct RuntimeSettings {
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  std::uint32_t seed = 1;
};

class Runtime {
 public:
  explicit Runtime(RuntimeSettings settings = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime whose frame is running, or the last one made.
  static Runtime* current();

  // --- clock ---
  void frame(float deltaTime);
  float deltaTime() const { return deltaTime_; }
  float fixedDeltaTime() const { return settings_.fixedDeltaTime; }
  void setFixedDeltaTime(float dt) { settings_.fixedDeltaTime = dt; }
  double time() const { return time_; }
  std::uint64_t frameCount() const { return frameCount_; }
  std::uint64_t fixedStepCount() const { return fixedStepCount_; }
  // While a Stage::FixedStep callback runs: the fixed steps of this frame
  // still to run, the running one included (1 in the frame's last step).
  // Outside them, 1.
  int fixedStepsLeft() const { return fixedStepsLeft_; }
  int targetFrameRate() const { return targetFrameRate_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  Random& random() { return random_; }

  // --- pause ---
  // A paused frame keeps deltaTime 0 and game time still. A scene switch
  // ends the pause: the new scene starts running.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // The host went to the background (true) or came back (false): every
  // started behaviour hears it through onHostPause, and the game decides
  // whether to pause. The host stops calling frame() meanwhile anyway.
  void hostPaused(bool paused);

  // --- stages ---
  // fn gets the frame time (the fixed step for Stage::FixedStep). Returns an id.
  // Stages run in the order they were added. One added by a stage callback
  // first runs the next time its stage comes; one removed by a stage callback
  // is not called again, not even later in the same pass.
  int addStage(Stage stage, std::function<void(float)> fn);
  void removeStage(int id);

  // --- scenes ---
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  // Replaces the open scene after the current frame (at once when no frame
  // runs). An unknown name is logged and changes nothing: false.
  bool loadScene(std::string_view name);
  // Builds the scene now; it replaces the open one when activation is allowed
  // and the load has reached 0.9, at the end of a frame. Unknown: nullptr.
  std::shared_ptr<SceneLoad> loadSceneAsync(std::string_view name);
  std::shared_ptr<SceneLoad> unloadSceneAsync(Scene* scene);
  // Loads asked for from now on climb at this pace (Normal to begin with).
  LoadPriority backgroundLoadingPriority() const { return loadPriority_; }
  void setBackgroundLoadingPriority(LoadPriority priority) { loadPriority_ = priority; }
  Scene* activeScene() const { return active_.get(); }
  Scene* findScene(std::string_view name) const;
  // The open scene of that id (Scene::id), or nullptr once it is gone.
  Scene* findScene(std::uint64_t id) const;
  bool setActiveScene(std::string_view name);
  // Moves a root object into the scene that survives scene switches.
  void keepAcrossScenes(SceneObject& object);
  Scene& persistentScene() { return *persistent_; }
  // Destroyed objects are freed at the end of the frame (a callback may be
  // running on one); between frames, a tool or a benchmark frees them now.
  void freeDestroyed();
  // The first T on an active object of the open scene or the surviving one.
  template <class T>
  T* findFirst() const {
    if (active_) {
      if (T* t = active_->findFirst<T>()) return t;
    }
    return persistent_->findFirst<T>();
  }
  SceneObject* findWithTag(std::string_view tag) const;

  // --- templates ---
  // A copy of `original` and its hierarchy, placed at a world position and
  // rotation, under `parent` (or at the root of the open scene).
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent, const Vec3& position,
                           const Quat& rotation);
  SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);

  // --- services: process parts that game code reaches by type ---
  template <class T>
  void provide(std::shared_ptr<T> service) {
    T* raw = service.get();
    services_[std::type_index(typeid(T))] = std::move(service);
    for (ServiceEntry& entry : serviceIndex_) {
      if (entry.key == typeKey<std::remove_cv_t<T>>()) {
        entry.service = raw;
        return;
      }
    }
    serviceIndex_.push_back({typeKey<std::remove_cv_t<T>>(), raw});
  }
  template <class T>
  T* find() const {
    for (const ServiceEntry& entry : serviceIndex_) {
      if (entry.key == typeKey<std::remove_cv_t<T>>()) return static_cast<T*>(entry.service);
    }
    return nullptr;
  }
  template <class T>
  T& get() const {
    return require(find<T>(), typeid(T).name());
  }

  // --- used by Behaviour ---
  void startRoutine(Behaviour& owner, Routine routine, std::string name);
  void stopRoutine(Behaviour& owner, std::string_view name);
  void stopAllRoutines(Behaviour& owner);
  void invoke(Behaviour& owner, std::string name, float delay);
  void cancelInvoke(Behaviour& owner, std::string_view name);
  void cancelAllInvokes(Behaviour& owner);
  int runningRoutineCount(const Behaviour& owner) const;

 private:
  friend class Scene;
  struct RoutineEntry {
    Routine::Handle handle;
    Behaviour* owner;
    std::string name;
    bool dead = false;
  };
  struct DelayedCall {
    Behaviour* owner;
    std::string name;
    double at;
    bool dead = false;
  };
  struct StageEntry {
    int id;
    Stage stage;
    std::function<void(float)> fn;
    bool removed = false;
  };

  void runStage(Stage stage, float dt);
  void dropRemovedStages();
  void runRoutines();
  void runDelayedCalls();
  void compactRoutines();
  bool routineReady(const RoutineEntry& entry) const;
  void endOfFrame();
  void switchTo(std::unique_ptr<Scene> scene);
  std::unique_ptr<Scene> build(std::string_view name);
  void forgetOwner(Behaviour& owner);
  void updateLoads();

  RuntimeSettings settings_;
  Random random_;
  float deltaTime_ = 0.0f;
  double time_ = 0.0;
  double fixedAccumulator_ = 0.0;
  std::uint64_t frameCount_ = 0;
  std::uint64_t fixedStepCount_ = 0;
  int fixedStepsLeft_ = 1;
  int targetFrameRate_ = 60;
  bool inFrame_ = false;
  bool paused_ = false;

  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pendingLoad_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  LoadPriority loadPriority_ = LoadPriority::Normal;

  std::vector<RoutineEntry> routines_;
  std::vector<DelayedCall> delayed_;
  // A deque: a callback that adds a stage leaves the running one in place.
  std::deque<StageEntry> stages_;
  int runningStages_ = 0;
  int nextStageId_ = 1;
  std::map<std::type_index, std::shared_ptr<void>> services_;
  // The same services by type key, for find(): frame paths look several up
  // each frame, and a few pointer compares beat comparing type names.
  struct ServiceEntry {
    TypeKey key;
    void* service;
  };
  std::vector<ServiceEntry> serviceIndex_;
};

// Logs an exception that escaped a callback, with the object path, the
// component type and the callback name.
void reportFailure(const Component* component, std::string_view callback, std::exception_ptr error);

// Runs fn for a component's callback; an exception goes no further than the
// log (see reportFailure).
template <class F>
void contain(const Component* component, std::string_view callback, F&& fn) {
  try {
    fn();
  } catch (...) {
    reportFailure(component, callback, std::current_exception());
  }
}

}  // namespace engine
