/*
 * Each awaiter stores in the suspended routine's promise what it waits for, stamped from the
 * current Runtime where needed; Runtime::runRoutines later tests that record.
 */
#include "engine/core/routine.h"

#include "engine/core/runtime.h"

namespace engine {

namespace {
Runtime& clock() { return require(Runtime::current(), "running Runtime"); }
}  // namespace

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
  // Marked in frame 7, it is ready once frameCount_ exceeds 7.
  h.promise().wait = {RoutineWait::Kind::NextFrame, 0, clock().frameCount(), {}};
}

void SecondsAwaiter::await_suspend(Routine::Handle h) const {
  h.promise().wait = {RoutineWait::Kind::Seconds, clock().time() + seconds, 0, {}};
}

void FixedStepAwaiter::await_suspend(Routine::Handle h) const {
  h.promise().wait = {RoutineWait::Kind::FixedStep, 0, clock().fixedStepCount(), {}};
}

void UntilAwaiter::await_suspend(Routine::Handle h) {
  h.promise().wait = {RoutineWait::Kind::Until, 0, 0, std::move(condition)};
}

}  // namespace engine
