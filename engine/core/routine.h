#pragma once
// Routines: C++20 coroutines that a behaviour owns and the engine resumes.
//
//   Routine Fly(Ref<SceneObject> target) {      // a member function, not a lambda:
//     co_await waitSeconds(0.5f);               // a capturing lambda that is a
//     while (...) co_await nextFrame();         // coroutine dangles once it is gone
//   }
//   startRoutine(Fly(target));
//
// A routine runs at once, inside startRoutine's argument, until its first
// wait. The engine then resumes it in the routines stage of the frame in which
// its wait is over: nextFrame() on the following frame, waitSeconds(s) on the
// first frame whose time has reached the wait's start plus s, waitFixedStep()
// on the first frame after the next fixed step, waitUntil(p) on the first
// frame where p() holds (checked each frame, not at the wait itself). An
// exception inside a routine is logged and ends that routine only.
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/coroutine.h"

namespace engine {

struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, FixedStep, Until };
  Kind kind = Kind::None;
  double resumeAt = 0;     // Seconds: game time at which it is over
  std::uint64_t mark = 0;  // NextFrame: frame of the wait; FixedStep: step count of the wait
  std::function<bool()> condition;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_never initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// The awaitables. They read the clock of the running Runtime.
struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct SecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct FixedStepAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct UntilAwaiter {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

inline NextFrameAwaiter nextFrame() { return {}; }
inline SecondsAwaiter waitSeconds(float seconds) { return {seconds}; }
inline FixedStepAwaiter waitFixedStep() { return {}; }
inline UntilAwaiter waitUntil(std::function<bool()> condition) { return {std::move(condition)}; }

}  // namespace engine
