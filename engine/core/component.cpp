#include "engine/core/component.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/recycled_blocks.h"
#include "engine/core/scene.h"

// The browser build does without the C++ runtime's demangler, which would add
// 18 KiB to its download: there the plain class names that components have
// are read by nestedClassName below.
#if __has_include(<cxxabi.h>) && !defined(__EMSCRIPTEN__)
#include <cxxabi.h>
#define SKATER_HAS_CXXABI 1
#endif

namespace engine {

#ifndef SKATER_HAS_CXXABI
namespace {

// "N4game10SkateBoardE" -> "game::SkateBoard", "3Foo" -> "Foo"; anything
// else (templates, functions' local classes) is left as it is.
std::string nestedClassName(const char* mangled) {
  std::string_view rest(mangled);
  const bool nested = rest.size() > 1 && rest.front() == 'N' && rest.back() == 'E';
  if (nested) rest = rest.substr(1, rest.size() - 2);
  std::string name;
  while (!rest.empty()) {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
    const std::size_t digits = static_cast<std::size_t>(end - rest.data());
    if (error != std::errc() || length == 0 || length > rest.size() - digits) return mangled;
    const std::string_view part = rest.substr(digits, length);
    rest.remove_prefix(digits + length);
    if (!name.empty()) name += "::";
    name += part == "_GLOBAL__N_1" ? std::string_view("(anonymous namespace)") : part;
    if (!nested && !rest.empty()) return mangled;
  }
  return name.empty() ? std::string(mangled) : name;
}

}  // namespace
#endif

void* Component::operator new(std::size_t size) { return recycled::take(size); }

void Component::operator delete(void* block, std::size_t size) noexcept { recycled::give(block, size); }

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
  return mangled;
#else
  return nestedClassName(mangled);
#endif
}

}  // namespace engine
