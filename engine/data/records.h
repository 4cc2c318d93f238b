#pragma once
// Data records by path: "NewLevels/Level 7" is the JSON file
// "<root>/NewLevels/Level 7.json" under the assets folder.
//
// Loading never throws: a missing, unreadable, oversized, too deeply nested
// or malformed record comes back as an error naming the file (and, for a
// fault in the text, the line, the column and what is wrong), for the caller
// to log and handle. Text that is not UTF-8 and numbers beyond a double
// ("1e999") are faults of the text. Messages quote at most a short part of
// the text. Only the forward declarations of nlohmann-json are pulled in
// here; code that reads the values includes <nlohmann/json.hpp> itself, and
// engine/data/fields.h reads them with the same care.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine::data {

// How much JSON text from outside (a record, a stored value, a settings file)
// is read: larger or more deeply nested text is refused before it is parsed.
struct JsonLimits {
  std::size_t maxBytes = std::size_t{1} << 20;
  int maxDepth = 32;  // arrays and objects inside one another
};

// Parsed JSON text, or where and why it could not be.
struct ParsedJson {
  std::shared_ptr<const nlohmann::json> value;  // null when the text was refused
  int line = 0;                                 // 1-based; 0 when the fault has no place in the text
  int column = 0;
  std::string message;
  bool ok() const { return value != nullptr; }
};

ParsedJson parseJson(std::string_view text, const JsonLimits& limits = {});

struct RecordError {
  std::filesystem::path file;  // empty when the record path itself was refused
  int line = 0;  // 1-based, of the last character the parser read; 0 when the fault has no place in the text
  int column = 0;
  std::string message;

  // "<file>:<line>:<column>: <message>", or "<file>: <message>" without a place.
  std::string describe() const;
};

// Either the parsed document or the error; never both.
class RecordResult {
 public:
  static RecordResult success(std::filesystem::path file, std::shared_ptr<const nlohmann::json> value);
  static RecordResult failure(RecordError error);

  bool ok() const { return value_ != nullptr; }
  explicit operator bool() const { return ok(); }
  // The document; throws std::logic_error when the load failed.
  const nlohmann::json& json() const;
  // Meaningful only when the load failed.
  const RecordError& error() const { return error_; }
  // The file that was read (or that could not be).
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::shared_ptr<const nlohmann::json> value_;
  RecordError error_;
};

class Records {
 public:
  explicit Records(std::filesystem::path root, JsonLimits limits = {}) : root_(std::move(root)), limits_(limits) {}
  const std::filesystem::path& root() const { return root_; }
  const JsonLimits& limits() const { return limits_; }

  // The file a record path names; an empty path when the record path is
  // refused (empty, absolute, or leading out of the root with "..").
  std::filesystem::path fileFor(std::string_view recordPath) const;
  RecordResult load(std::string_view recordPath) const;

 private:
  std::filesystem::path root_;
  JsonLimits limits_;
};

}  // namespace engine::data
