/*
 * Runs a behaviour's bound operations by name and forwards its delayed calls and routines to the
 * runtime of its scene. Both call overloads end in run, which looks up the name, checks the
 * argument and executes the operation contained. The forwarding methods go through runtime(), so
 * they throw MissingReference while the object is outside a scene.
 */
#include "engine/core/behaviour.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

Runtime& Behaviour::runtime() const {
  Scene* scene = object().scene();
  if (!scene) throw MissingReference("runtime of " + object().name() + " (not in a scene)");
  return scene->runtime();
}

bool Behaviour::hasOperation(std::string_view name) const { return operations_.find(name) != operations_.end(); }

// The 0 is a filler that wrappers bound without an argument ignore.
bool Behaviour::call(std::string_view name) { return run(name, false, 0); }

bool Behaviour::call(std::string_view name, int argument) { return run(name, true, argument); }

bool Behaviour::run(std::string_view name, bool withArgument, int argument) {
  auto it = operations_.find(name);
  if (it == operations_.end()) {
    debug::error("No operation \"" + std::string(name) + "\" on " + typeName() + " of " + object().path());
    return false;
  }
  if (it->second.takesArgument != withArgument) {
    debug::error("Operation \"" + std::string(name) + "\" on " + typeName() + " of " + object().path() +
                 (withArgument ? " takes no argument" : " needs a whole-number argument"));
    return false;
  }
  // Rebinding assigns over this map entry, so the copy keeps the running function's captures
  // alive.
  auto operation = it->second.run;  // the operation may rebind itself
  contain(this, name, [&] { operation(*this, argument); });
  // True even when the operation threw: contain has logged the exception by then.
  return true;
}

void Behaviour::invoke(std::string name, float delaySeconds) { runtime().invoke(*this, std::move(name), delaySeconds); }
void Behaviour::cancelInvoke(std::string_view name) { runtime().cancelInvoke(*this, name); }
void Behaviour::cancelAllInvokes() { runtime().cancelAllInvokes(*this); }

void Behaviour::startRoutine(Routine routine, std::string name) {
  runtime().startRoutine(*this, std::move(routine), std::move(name));
}
void Behaviour::stopRoutine(std::string_view name) { runtime().stopRoutine(*this, name); }
void Behaviour::stopAllRoutines() { runtime().stopAllRoutines(*this); }

}  // namespace engine
