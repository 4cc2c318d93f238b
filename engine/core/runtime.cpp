/*
 * Advances one game world frame by frame and owns what lives in it: a replaceable open scene, a
 * surviving scene, coroutine frames, delayed calls and stage callbacks. Code called during a frame
 * often just leaves a mark, such as a dead flag, a pending scene name or an object queued for
 * destruction. Later steps, chiefly the end of the frame, act on these marks, so that lists and
 * objects in use stay in place. Routines and delayed calls hold plain Behaviour pointers, so the
 * scenes flag them through forgetOwner before an owner's memory is freed.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
Runtime* g_current = nullptr;
// Sums of float frame times can land a hair short of a due time. This slack, in seconds, lets a
// wait for 0.5 end at 0.499995 instead of costing another frame.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

Runtime* Runtime::current() { return g_current; }

Runtime::Runtime(RuntimeSettings settings)
    : settings_(settings), random_(settings.seed), persistent_(std::make_unique<Scene>(*this, "DontDestroyOnLoad")) {
  // The scene's constructor only keeps the reference to a runtime still being built; going live
  // waits for the body, when the other members exist.
  persistent_->goLive();
  g_current = this;
}

Runtime::~Runtime() {
  // Routine frames may hold references into the scenes: they go first.
  for (auto& r : routines_) {
    if (r.handle) r.handle.destroy();
  }
  routines_.clear();
  delayed_.clear();
  if (active_) active_->destroyAll();
  persistent_->destroyAll();
  // The onDisable and onDestroy calls made by destroyAll can start routines again, so the list is
  // emptied a second time while the scenes' memory still stands.
  for (auto& r : routines_) {
    if (r.handle) r.handle.destroy();
  }
  routines_.clear();
  active_.reset();
  persistent_.reset();
  loads_.clear();
  if (g_current == this) g_current = nullptr;
}

// ---------------------------------------------------------------- frame loop

void Runtime::frame(float deltaTime) {
  g_current = this;
  inFrame_ = true;
  // The negated comparison also catches NaN, which fails >=, and turns it into zero along with
  // negative times.
  if (!(deltaTime >= 0.0f) || paused_) deltaTime = 0.0f;
  deltaTime_ = std::min(deltaTime, settings_.maximumDeltaTime);
  time_ += deltaTime_;
  ++frameCount_;

  if (paused_) {
    runStage(Stage::Input, deltaTime_);
    runStage(Stage::Render, deltaTime_);
    endOfFrame();
    inFrame_ = false;
    return;
  }

  if (active_) active_->runFirstFrames();
  persistent_->runFirstFrames();

  runStage(Stage::Input, deltaTime_);

  // With the default step of 0.02, a frame of 0.05 on an empty accumulator runs two steps and
  // carries 0.01 over. A one-second hitch has already been clamped to a third of a second, so it
  // runs 16 steps, not 50.
  fixedAccumulator_ += deltaTime_;
  const double step = settings_.fixedDeltaTime;
  int due = 0;
  // With a step of zero the loop below would never end, so such a setting yields no fixed steps.
  if (step > 0) {
    while (fixedAccumulator_ + kTimeEpsilon >= step) {
      fixedAccumulator_ -= step;
      ++due;
    }
  }
  for (int i = 0; i < due; ++i) {
    // The steps are counted before the first one runs so that this can count down: with three due,
    // callbacks read 3, 2 and 1.
    fixedStepsLeft_ = due - i;
    ++fixedStepCount_;
    runStage(Stage::FixedStep, static_cast<float>(step));
  }
  fixedStepsLeft_ = 1;

  if (active_) active_->runFrame();
  persistent_->runFrame();
  runRoutines();
  runStage(Stage::Tweens, deltaTime_);
  runDelayedCalls();
  if (active_) active_->runAfterMovement();
  persistent_->runAfterMovement();
  runStage(Stage::Render, deltaTime_);
  endOfFrame();
  inFrame_ = false;
}

int Runtime::addStage(Stage stage, std::function<void(float)> fn) {
  int id = nextStageId_++;
  stages_.push_back({id, stage, std::move(fn)});
  return id;
}

void Runtime::removeStage(int id) {
  for (auto& e : stages_) {
    if (e.id == id) e.removed = true;
  }
  // During a pass the entry is only flagged, because erasing could shift the entries under the
  // index and reference that runStage holds.
  if (runningStages_ == 0) dropRemovedStages();
}

void Runtime::dropRemovedStages() {
  stages_.erase(std::remove_if(stages_.begin(), stages_.end(), [](const StageEntry& e) { return e.removed; }),
                stages_.end());
}

void Runtime::runStage(Stage stage, float dt) {
  // Entries stay where they are while callbacks run; removed ones are only
  // flagged until the outermost stage is over.
  struct Running {
    Runtime& runtime;
    explicit Running(Runtime& r) : runtime(r) { ++runtime.runningStages_; }
    ~Running() {
      if (--runtime.runningStages_ == 0) runtime.dropRemovedStages();
    }
  } running(*this);
  const std::size_t due = stages_.size();
  for (std::size_t i = 0; i < due; ++i) {
    StageEntry& e = stages_[i];
    if (e.stage != stage || e.removed) continue;
    try {
      e.fn(dt);
    } catch (const std::exception& error) {
      debug::error(std::string("Exception in an engine stage: ") + error.what());
    }
  }
}

void Runtime::endOfFrame() {
  freeDestroyed();

  if (!pendingLoad_.empty()) {
    // The name is taken out before building, so a loadScene made by the builder or by the new
    // scene's first calls is kept for the end of the next frame instead of being cleared here.
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    if (auto scene = build(name)) switchTo(std::move(scene));
  }
  updateLoads();
}

// ---------------------------------------------------------------- scenes

void Runtime::registerScene(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool Runtime::hasScene(std::string_view name) const { return builders_.find(name) != builders_.end(); }

std::unique_ptr<Scene> Runtime::build(std::string_view name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    debug::error("Scene \"" + std::string(name) + "\" is not registered; the open scene stays");
    return nullptr;
  }
  // The builder fills a scene that is not live yet, so its objects get no lifecycle calls until
  // goLive. If it throws, the half-filled scene is discarded and the open one is not replaced.
  auto scene = std::make_unique<Scene>(*this, std::string(name));
  try {
    it->second(*scene);
  } catch (const std::exception& e) {
    debug::error("Scene \"" + std::string(name) + "\" could not be built: " + e.what());
    return nullptr;
  }
  return scene;
}

bool Runtime::loadScene(std::string_view name) {
  if (!hasScene(name)) {
    debug::error("Scene \"" + std::string(name) + "\" is not registered; the open scene stays");
    return false;
  }
  // Inside a frame, callbacks of the open scene may be on the stack, so the request is only noted.
  // True then means the name is known, not that the build worked, and a second request in the same
  // frame replaces the first.
  if (inFrame_) {
    pendingLoad_ = std::string(name);
    return true;
  }
  auto scene = build(name);
  if (!scene) return false;
  switchTo(std::move(scene));
  return true;
}

void Runtime::freeDestroyed() {
  // The scenes' behaviour lists and the routines drop what was destroyed
  // before its memory goes.
  if (active_) active_->flushDestroyed();
  persistent_->flushDestroyed();
  // Destroying routine frames runs destructors that may still touch destroyed objects, so it comes
  // before the graveyards release them.
  compactRoutines();
  if (active_) active_->clearGraveyard();
  persistent_->clearGraveyard();
}

void Runtime::hostPaused(bool paused) {
  if (active_) active_->runHostPause(paused);
  persistent_->runHostPause(paused);
}

void Runtime::switchTo(std::unique_ptr<Scene> scene) {
  paused_ = false;
  if (active_) {
    active_->destroyAll();
    compactRoutines();
    // destroyAll has flagged the old behaviours' calls through forgetOwner; unflagged calls, such
    // as those of the surviving scene, stay.
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return d.dead; }),
                   delayed_.end());
    active_->clearGraveyard();
    active_.reset();
  }
  // Set before goLive so that the new scene's first callbacks already find it through activeScene.
  active_ = std::move(scene);
  active_->goLive();
}

std::shared_ptr<SceneLoad> Runtime::loadSceneAsync(std::string_view name) {
  auto scene = build(name);
  if (!scene) return nullptr;
  auto load = std::make_shared<SceneLoad>();
  load->name_ = std::string(name);
  load->scene_ = std::move(scene);
  // The pace is fixed here, so a later priority change leaves this load alone. Normal climbs to
  // 0.45 and then 0.9; Low takes eight steps of 0.1125.
  switch (loadPriority_) {
    case LoadPriority::Low:
      load->step_ = 0.9f / 8.0f;
      break;
    case LoadPriority::BelowNormal:
      load->step_ = 0.9f / 4.0f;
      break;
    case LoadPriority::Normal:
      load->step_ = 0.9f / 2.0f;
      break;
    case LoadPriority::High:
      load->step_ = 0.9f;
      break;
  }
  loads_.push_back(load);
  return load;
}

std::shared_ptr<SceneLoad> Runtime::unloadSceneAsync(Scene* scene) {
  auto load = std::make_shared<SceneLoad>();
  load->unload_ = true;
  // Copied now because the scene may be freed below. A non-null pointer is read here, so it must
  // still point at an existing scene.
  load->name_ = scene ? scene->name() : std::string();
  if (scene && scene == active_.get()) {
    // Unloading the open scene leaves nothing open until the next load.
    active_->destroyAll();
    compactRoutines();
    active_->clearGraveyard();
    active_.reset();
  }
  loads_.push_back(load);
  return load;
}

void Runtime::updateLoads() {
  // A load climbs to 0.9 by its priority's step each frame (its data is
  // built when it is asked for); activation happens at the end of a frame
  // once it is allowed.
  std::vector<std::shared_ptr<SceneLoad>> pending;
  // switchTo runs game callbacks that may ask for more loads. Those land in the emptied loads_ and
  // are first advanced at the next update, along with the ones put back below.
  pending.swap(loads_);
  for (auto& load : pending) {
    if (load->done_) continue;
    if (load->unload_) {
      load->progress_ = 1.0f;
      load->done_ = true;
      continue;
    }
    if (load->progress_ < 0.9f) {
      // The last step lands on 0.9 exactly, whatever the rounding of the steps.
      load->progress_ = load->progress_ + load->step_ >= 0.9f - 1e-4f ? 0.9f : load->progress_ + load->step_;
      // It goes back even on reaching 0.9, so a Normal load reads 0.45, then 0.9, and switches
      // scenes at its third update at the earliest.
      loads_.push_back(load);
      continue;
    }
    if (!load->allowSceneActivation) {
      loads_.push_back(load);
      continue;
    }
    switchTo(std::move(load->scene_));
    load->progress_ = 1.0f;
    load->done_ = true;
  }
}

Scene* Runtime::findScene(std::string_view name) const {
  if (active_ && active_->name() == name) return active_.get();
  return nullptr;
}

Scene* Runtime::findScene(std::uint64_t id) const {
  if (active_ && active_->id() == id) return active_.get();
  return nullptr;
}

bool Runtime::setActiveScene(std::string_view name) {
  // This only checks that the named scene is the open one; it switches nothing, and the surviving
  // scene is not found by its name.
  if (findScene(name)) return true;
  debug::error("setActiveScene: scene \"" + std::string(name) + "\" is not loaded");
  return false;
}

void Runtime::keepAcrossScenes(SceneObject& object) {
  if (object.scene() == persistent_.get()) return;
  if (object.parent()) {
    debug::warning("keepAcrossScenes works on root objects only: " + object.path());
    return;
  }
  // Holds the object while it passes from one root list to the other.
  ObjectPtr self = object.shared_from_this();
  object.detachFromParent();
  object.leaveScene();
  persistent_->roots_.push_back(self);
  object.enterScene(persistent_.get());
  persistent_->syncLifecycle(object);
}

SceneObject* Runtime::findWithTag(std::string_view tag) const {
  if (active_) {
    if (SceneObject* o = active_->findWithTag(tag)) return o;
  }
  return persistent_->findWithTag(tag);
}

SceneObject& Runtime::instantiate(const SceneObject& original, SceneObject* parent, const Vec3& position,
                                  const Quat& rotation) {
  // A copy under a parent joins the parent's scene, which may be the surviving one. Only a root
  // copy needs an open scene.
  Scene* scene = parent ? parent->scene() : active_.get();
  if (!scene) throw MissingReference("scene to copy " + original.name() + " into");
  ObjectPtr copy = original.cloneHierarchy();
  SceneObject& ref = *copy;
  if (parent) {
    // A fresh copy has nothing cached and no one watching: its pose is set
    // as it is, and the one change told below covers it.
    copy->localPosition_ = Vec3(glm::inverse(parent->worldMatrix()) * Vec4(position, 1.0f));
    copy->localRotation_ = glm::inverse(parent->rotation()) * rotation;
    copy->parent_ = parent;
    copy->markTransformChanged(SceneObject::Change::Parent);
    parent->children_.push_back(copy);
    copy->enterScene(scene);
    // The copy's flags were set for an active parent as it was made.
    if (!parent->activeInHierarchy_) copy->refreshActiveInHierarchy(false);
    if (scene->isLive()) scene->syncLifecycle(ref);
  } else {
    copy->setLocalPosition(position);
    copy->setLocalRotation(rotation);
    scene->add(std::move(copy));
  }
  return ref;
}

SceneObject& Runtime::instantiate(const SceneObject& original, SceneObject* parent) {
  // Under a parent the copy lands on the parent's own position and keeps the original's local
  // rotation, since the other overload takes the parent's rotation out again.
  return instantiate(original, parent, parent ? parent->position() : original.position(),
                     parent ? parent->rotation() * original.localRotation() : original.localRotation());
}

// ---------------------------------------------------------------- routines

void Runtime::startRoutine(Behaviour& owner, Routine routine, std::string name) {
  // From here this class must destroy the coroutine frame: at once if it has already finished,
  // otherwise in compactRoutines or the destructor.
  Routine::Handle h = routine.release();
  if (!h) return;
  if (h.done()) {
    if (auto error = h.promise().error) reportFailure(&owner, "routine " + name, error);
    h.destroy();
    return;
  }
  routines_.push_back({h, &owner, std::move(name)});
}

void Runtime::stopRoutine(Behaviour& owner, std::string_view name) {
  for (auto& r : routines_) {
    // Only flagged, because a routine may stop itself, and destroying a coroutine frame while it
    // executes is undefined behaviour.
    if (r.owner == &owner && r.name == name) r.dead = true;
  }
}

void Runtime::stopAllRoutines(Behaviour& owner) {
  for (auto& r : routines_) {
    if (r.owner == &owner) r.dead = true;
  }
}

int Runtime::runningRoutineCount(const Behaviour& owner) const {
  int n = 0;
  for (auto& r : routines_) n += (r.owner == &owner && !r.dead) ? 1 : 0;
  return n;
}

bool Runtime::routineReady(const RoutineEntry& entry) const {
  const RoutineWait& wait = entry.handle.promise().wait;
  switch (wait.kind) {
    case RoutineWait::Kind::NextFrame:
      // Strictly greater, so a mark of 10 is met from frame 11 on.
      return frameCount_ > wait.mark;
    case RoutineWait::Kind::Seconds:
      return time_ + kTimeEpsilon >= wait.resumeAt;
    case RoutineWait::Kind::FixedStep:
      return fixedStepCount_ > wait.mark;
    case RoutineWait::Kind::Until:
      return !wait.condition || wait.condition();
    case RoutineWait::Kind::None:
      return true;
  }
  return true;
}

void Runtime::runRoutines() {
  // Routines started during the pass lie beyond this count and wait for the next one.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (routines_[i].dead) continue;
    Routine::Handle h = routines_[i].handle;
    Behaviour* owner = routines_[i].owner;
    bool ready = false;
    try {
      ready = routineReady(routines_[i]);
    } catch (...) {
      reportFailure(owner, "routine " + routines_[i].name + " (wait condition)", std::current_exception());
      // A condition that threw ends its routine; left alive, it would be tried again each frame.
      routines_[i].dead = true;
      continue;
    }
    if (!ready) continue;
    h.resume();
    // The vector may have grown while the routine ran.
    RoutineEntry& entry = routines_[i];
    if (h.done()) {
      if (auto error = h.promise().error) reportFailure(owner, "routine " + entry.name, error);
      entry.dead = true;
    }
  }
  compactRoutines();
}

void Runtime::compactRoutines() {
  // The dead move to a vector of their own first, so destructors that stop routines walk a list
  // that is whole again. std::partition does not promise to keep the order of those that remain.
  auto dead = std::partition(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.dead; });
  std::vector<RoutineEntry> finished(std::make_move_iterator(dead), std::make_move_iterator(routines_.end()));
  routines_.erase(dead, routines_.end());
  // Destroying a frame runs its locals' destructors, which may stop routines.
  for (auto& r : finished) {
    if (r.handle) r.handle.destroy();
  }
}

void Runtime::forgetOwner(Behaviour& owner) {
  stopAllRoutines(owner);
  cancelAllInvokes(owner);
}

// ---------------------------------------------------------------- delayed calls

void Runtime::invoke(Behaviour& owner, std::string name, float delay) {
  // The due time is in game time, so a pause puts it off: at time 2, a delay of 0.5 is due at 2.5.
  // A negative delay counts as zero.
  delayed_.push_back({&owner, std::move(name), time_ + std::max(0.0f, delay)});
}

void Runtime::cancelInvoke(Behaviour& owner, std::string_view name) {
  for (auto& d : delayed_) {
    if (d.owner == &owner && d.name == name) d.dead = true;
  }
}

void Runtime::cancelAllInvokes(Behaviour& owner) {
  for (auto& d : delayed_) {
    if (d.owner == &owner) d.dead = true;
  }
}

void Runtime::runDelayedCalls() {
  const std::size_t n = delayed_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (delayed_[i].dead || time_ + kTimeEpsilon < delayed_[i].at) continue;
    delayed_[i].dead = true;
    Behaviour* owner = delayed_[i].owner;
    // Copied because the call may add delayed calls and reallocate the vector. Those added wait
    // for the next pass, even with no delay.
    std::string name = delayed_[i].name;
    // A call that falls due while its object is inactive is dropped, not postponed.
    if (owner->object().activeInHierarchy() && !owner->object().isDestroyed()) owner->call(name);
  }
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return d.dead; }),
                 delayed_.end());
}

// ---------------------------------------------------------------- containment

void reportFailure(const Component* component, std::string_view callback, std::exception_ptr error) {
  std::string what;
  try {
    // Rethrowing recovers the type of the held exception. A null pointer would be undefined
    // behaviour, so callers must pass a real one.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  std::string where = component ? component->object().path() + " (" + component->typeName() + ")" : "engine";
  debug::error("Exception in " + where + " " + std::string(callback) + ": " + what);
}

}  // namespace engine
