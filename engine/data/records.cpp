#include "engine/data/records.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace engine::data {

namespace fs = std::filesystem;

std::string RecordError::describe() const {
  std::string out = file.empty() ? std::string("<no file>") : file.string();
  if (line > 0) {
    out += ':';
    out += std::to_string(line);
    out += ':';
    out += std::to_string(column);
  }
  out += ": ";
  out += message;
  return out;
}

RecordResult RecordResult::success(fs::path file, std::shared_ptr<const nlohmann::json> value) {
  RecordResult r;
  r.file_ = std::move(file);
  r.value_ = std::move(value);
  return r;
}

RecordResult RecordResult::failure(RecordError error) {
  RecordResult r;
  r.file_ = error.file;
  r.error_ = std::move(error);
  return r;
}

const nlohmann::json& RecordResult::json() const {
  if (!value_) throw std::logic_error("record " + file_.string() + " did not load: " + error_.describe());
  return *value_;
}

fs::path Records::fileFor(std::string_view recordPath) const {
  if (recordPath.empty() || recordPath.find('\0') != std::string_view::npos) return {};
  const fs::path relative(std::string{recordPath});
  if (relative.has_root_path()) return {};
  for (const fs::path& part : relative) {
    if (part == "..") return {};
  }
  fs::path file = root_ / relative;
  file += ".json";
  return file;
}

namespace {

// The 1-based line and column of a byte offset into the text.
std::pair<int, int> placeOf(const std::string& text, std::size_t offset) {
  offset = std::min(offset, text.size());
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {line, static_cast<int>(offset - lineStart) + 1};
}

// nlohmann's message without its "[json.exception...] parse error at line L,
// column C: " prefix, which the error carries in its own fields.
std::string syntaxMessage(const char* what) {
  std::string text(what);
  const auto column = text.find("column ");
  const auto colon = column == std::string::npos ? text.find(": ") : text.find(": ", column);
  return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

RecordResult Records::load(std::string_view recordPath) const {
  const fs::path file = fileFor(recordPath);
  if (file.empty()) {
    return RecordResult::failure(
        {{}, 0, 0, "refused record path \"" + std::string(recordPath) + "\": it must stay inside " + root_.string()});
  }
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    return RecordResult::failure({file, 0, 0, "no such record \"" + std::string(recordPath) + "\""});
  }
  if (!fs::is_regular_file(file, ec)) {
    return RecordResult::failure({file, 0, 0, "not a regular file"});
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return RecordResult::failure({file, 0, 0, std::string("cannot open: ") + std::strerror(errno)});
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return RecordResult::failure({file, 0, 0, "read error"});

  try {
    return RecordResult::success(file, std::make_shared<const nlohmann::json>(nlohmann::json::parse(text)));
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts the characters read, the offending one included.
    const auto [line, column] = placeOf(text, e.byte > 0 ? e.byte - 1 : 0);
    return RecordResult::failure({file, line, column, syntaxMessage(e.what())});
  }
}

}  // namespace engine::data
