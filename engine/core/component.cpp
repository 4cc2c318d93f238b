#include "engine/core/component.h"

#include <cstdlib>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/scene.h"

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define SKATER_HAS_CXXABI 1
#endif

namespace engine {

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_ && object_->scene() && object_->scene()->isLive()) object_->scene()->syncComponent(*this);
}

std::string Component::typeName() const {
  const char* mangled = typeid(*this).name();
#ifdef SKATER_HAS_CXXABI
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status == 0 && demangled) {
    std::string name(demangled);
    std::free(demangled);
    return name;
  }
#endif
  return mangled;
}

}  // namespace engine
