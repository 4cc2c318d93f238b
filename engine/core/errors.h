#pragma once
// The checked failures of game code. A missing scene reference or an index out
// of range throws one of these; the engine's containment logs it and abandons
// only the callback it happened in, never undefined behaviour.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

struct MissingReference : std::runtime_error {
  explicit MissingReference(std::string_view what) : std::runtime_error("missing reference: " + std::string(what)) {}
};

struct IndexOutOfRange : std::out_of_range {
  IndexOutOfRange(std::string_view what, long long index, std::size_t size)
      : std::out_of_range("index out of range: " + std::string(what) + "[" + std::to_string(index) + "] of " +
                          std::to_string(size)) {}
};

// The pointer, or MissingReference naming `what`.
template <class T>
T& require(T* pointer, std::string_view what) {
  if (!pointer) throw MissingReference(what);
  return *pointer;
}

// Element `index` of a container with size() and operator[], checked.
template <class Container>
decltype(auto) at(Container& container, long long index, std::string_view what) {
  if (index < 0 || static_cast<std::size_t>(index) >= container.size()) {
    throw IndexOutOfRange(what, index, container.size());
  }
  return container[static_cast<std::size_t>(index)];
}

}  // namespace engine
