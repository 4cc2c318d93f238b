/*
 * Walks a parsed JSON document through Field handles, each a pointer to a value plus the JSON
 * pointer text that leads there. member() and entries() hand out deeper Fields and lengthen that
 * text, while text(), real(), int32() and vec3() check type and range before they convert. A
 * failed check ends in fail(), which throws a FieldError carrying the path gathered so far.
 */
#include "engine/data/fields.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/text.h"

namespace engine::data {

namespace {

using nlohmann::json;

constexpr std::size_t kQuotedBytes = 40;

// A static, so a Field for a member the object lacks points at a value that stays alive, whatever
// document it came from.
const json& nullValue() {
  static const json null;
  return null;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

FieldError::FieldError(std::string where, const std::string& what)
    : std::runtime_error(what), pointer(std::move(where)) {}

std::string FieldError::describe(std::string_view source) const {
  std::string out(source);
  out += ": ";
  if (!pointer.empty()) out += "field \"" + fieldOf(pointer) + "\" at " + pointer + ": ";
  out += what();
  return out;
}

std::string describeValue(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number " + value.dump();
    case json::value_t::string:
      // cutText appends its own note after the 40 bytes: a 50-byte ASCII string shows 40 and "...
      // (10 more bytes)".
      return "a string \"" + cutText(value.get_ref<const std::string&>(), kQuotedBytes) + "\"";
    case json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case json::value_t::object:
      return "an object of " + plural(value.size(), "member", "members");
    default:
      return std::string("a value of type ") + value.type_name();
  }
}

std::string appendPointer(std::string_view pointer, std::string_view token) {
  std::string out(pointer);
  out += '/';
  for (const char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string fieldOf(std::string_view pointer) {
  if (pointer.empty()) return {};
  pointer.remove_prefix(1);
  // By now "/wordPos/3/1" is "wordPos/3/1", and it is cut to "wordPos"; without a further slash
  // find gives npos and the whole rest stays.
  pointer = pointer.substr(0, pointer.find('/'));
  std::string out;
  for (std::size_t i = 0; i < pointer.size(); ++i) {
    // One pass undoes both escapes, so "~01" gives "~1" and not "/". A "~" at the very end has no
    // partner and is kept.
    if (pointer[i] == '~' && i + 1 < pointer.size()) {
      out += pointer[i + 1] == '1' ? '/' : '~';
      ++i;
    } else {
      out += pointer[i];
    }
  }
  return out;
}

Field::Field(const json& document) : value_(&document) {}

bool Field::absent() const { return value_->is_null(); }

Field Field::member(std::string_view name) const {
  if (!value_->is_object()) expected("an object");
  const auto it = value_->find(name);
  // A stored null and an absent name look the same from here on, but the pointer still names the
  // member asked for.
  return Field(it == value_->end() ? &nullValue() : &*it, appendPointer(pointer_, name));
}

std::vector<Field> Field::entries(std::size_t maxEntries) const {
  std::vector<Field> out;
  if (absent()) return out;
  if (!value_->is_array()) expected("an array");
  if (value_->size() > maxEntries) {
    fail("an array of " + std::to_string(value_->size()) + " entries, more than the " + std::to_string(maxEntries) +
         " allowed");
  }
  out.reserve(value_->size());
  for (std::size_t i = 0; i < value_->size(); ++i)
    out.push_back(Field(&(*value_)[i], pointer_ + "/" + std::to_string(i)));
  return out;
}

std::string Field::text(std::size_t maxBytes) const {
  if (!value_->is_string()) expected("a string");
  const auto& s = value_->get_ref<const std::string&>();
  if (s.size() > maxBytes) {
    fail("a string of " + std::to_string(s.size()) + " bytes, more than the " + std::to_string(maxBytes) + " allowed");
  }
  return s;
}

float Field::real(float limit) const {
  if (!value_->is_number()) expected("a number");
  const double v = value_->get<double>();
  // NaN compares false with any limit, so finiteness is tested apart. The comparison is made in
  // double because casting a value beyond float's range, such as 1e300, is undefined.
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(limit)) {
    char range[64];
    std::snprintf(range, sizeof range, "%g", static_cast<double>(limit));
    fail(describeValue(*value_) + ", beyond " +
         (limit == std::numeric_limits<float>::max() ? std::string("a float") : "+-" + std::string(range)));
  }
  return static_cast<float>(v);
}

std::int32_t Field::int32() const {
  bool fits = false;
  // Unsigned comes first because is_number_integer() is true for unsigned values too:
  // 18446744073709551615 read as int64 would turn into -1 and seem to fit.
  if (value_->is_number_unsigned()) {
    fits = value_->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  } else if (value_->is_number_integer()) {
    const auto v = value_->get<std::int64_t>();
    fits = v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
  } else {
    expected("a whole number");
  }
  if (!fits) fail(describeValue(*value_) + ", beyond a 32-bit integer");
  return static_cast<std::int32_t>(value_->get<std::int64_t>());
}

Vec3 Field::vec3(float limit) const {
  // With the size settled here, a wrong length is reported at the vector itself and the three
  // indexes below exist.
  if (!value_->is_array() || value_->size() != 3) expected("[x, y, z]");
  const std::vector<Field> xyz = entries(3);
  return Vec3(xyz[0].real(limit), xyz[1].real(limit), xyz[2].real(limit));
}

void Field::expected(std::string_view what) const {
  fail("expected " + std::string(what) + ", found " + describeValue(*value_));
}

void Field::fail(const std::string& what) const { throw FieldError(pointer_, what); }

}  // namespace engine::data
