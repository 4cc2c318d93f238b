#pragma once
// Data records by path: "NewLevels/Level 7" is the JSON file
// "<root>/NewLevels/Level 7.json" under the assets folder.
//
// Loading never throws: a missing, unreadable or malformed record comes back
// as an error naming the file (and, for a syntax error, the line, the column
// and what is wrong), for the caller to log and handle. Only the forward
// declarations of nlohmann-json are pulled in here; code that reads the
// values includes <nlohmann/json.hpp> itself.
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine::data {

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
  explicit Records(std::filesystem::path root) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }

  // The file a record path names; an empty path when the record path is
  // refused (empty, absolute, or leading out of the root with "..").
  std::filesystem::path fileFor(std::string_view recordPath) const;
  RecordResult load(std::string_view recordPath) const;

 private:
  std::filesystem::path root_;
};

}  // namespace engine::data
