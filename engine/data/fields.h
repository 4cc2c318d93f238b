#pragma once
// Typed reading of a parsed record, for readers of outside data (level
// records, stored lists, the settings file).
//
// Every fault is a FieldError that says where, by the JSON pointer of the
// value ("/wordPos/3/1"), and what. A value is described by its type and at
// most a short quote ("an array of 2", "a string \"OKUL\""), never written out
// whole: the message stays short, and making it cannot recurse however deeply
// the value is nested. Numbers are checked against the type they are read
// into: a real must be finite and fit a float, an integer must fit 32 bits.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine::data {

struct FieldError : std::runtime_error {
  FieldError(std::string pointer, const std::string& what);
  // "<source>: field "wordPos" at /wordPos/3: expected [x, y, z], found an
  // array of 2"; without the field for the whole document.
  std::string describe(std::string_view source) const;
  std::string pointer;  // of the faulty value; empty for the whole document
};

// "null", "true", "a number 1e+300", "a string \"OKUL\"", "an array of 2",
// "an object of 3 members"; a long string is cut.
std::string describeValue(const nlohmann::json& value);

// The pointer with one more reference token, escaped ("~" as "~0", "/" as "~1").
std::string appendPointer(std::string_view pointer, std::string_view token);

// The name of the top-level field a pointer lies in ("wordPos" for
// "/wordPos/3/1"), unescaped; empty for the whole document.
std::string fieldOf(std::string_view pointer);

// One value of a parsed document and where it lies in it. A Field refers to
// the document, which must outlive it.
class Field {
 public:
  explicit Field(const nlohmann::json& document);

  const nlohmann::json& value() const { return *value_; }
  const std::string& pointer() const { return pointer_; }
  // A member the object does not have, or null.
  bool absent() const;

  // This must be an object. Its member by that name; absent when it has none.
  Field member(std::string_view name) const;
  // The entries of an array; none when absent. More than maxEntries is a fault.
  std::vector<Field> entries(std::size_t maxEntries) const;
  // A string of at most maxBytes bytes.
  std::string text(std::size_t maxBytes) const;
  // A finite number within +-limit, as a float.
  float real(float limit = std::numeric_limits<float>::max()) const;
  // A whole number that fits a 32-bit signed integer.
  std::int32_t int32() const;
  // [x, y, z]: three numbers, each within +-limit.
  Vec3 vec3(float limit = std::numeric_limits<float>::max()) const;

  // Throws "expected <what>, found <the value described>" at this field.
  [[noreturn]] void expected(std::string_view what) const;
  // Throws `what` at this field.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  Field(const nlohmann::json* value, std::string pointer) : value_(value), pointer_(std::move(pointer)) {}
  const nlohmann::json* value_;
  std::string pointer_;
};

}  // namespace engine::data
