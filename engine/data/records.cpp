#include "engine/data/records.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "engine/core/text.h"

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

// How much of a parser's message (which may quote the offending token) is kept.
constexpr std::size_t kMaxMessageBytes = 300;

// The 1-based line and column of a byte offset into the text.
std::pair<int, int> placeOf(std::string_view text, std::size_t offset) {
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

// nlohmann's message without its "[json.exception.<kind>] " prefix, nor, for
// a syntax error, the "parse error at line L, column C: " that the error
// carries in its own fields.
std::string parserMessage(const char* what, bool hasPlace) {
  std::string_view text(what);
  if (text.rfind("[json.exception.", 0) == 0) {
    if (const auto close = text.find("] "); close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  if (hasPlace) {
    const auto column = text.find("column ");
    const auto colon = column == std::string_view::npos ? text.find(": ") : text.find(": ", column);
    if (colon != std::string_view::npos) text.remove_prefix(colon + 2);
  }
  return cutText(text, kMaxMessageBytes);
}

// The offset of the first '[' or '{' that opens a level deeper than
// maxDepth, outside strings; npos when there is none. nlohmann's parser
// itself does not recurse, but much of what is done with a value later does
// (copies, comparisons, dump()), so depth is bounded before parsing.
std::size_t firstTooDeep(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if (c == ']' || c == '}') {
      --depth;  // unbalanced text is the parser's to report
    }
  }
  return std::string_view::npos;
}

}  // namespace

ParsedJson parseJson(std::string_view text, const JsonLimits& limits) {
  ParsedJson out;
  if (text.size() > limits.maxBytes) {
    out.message = "the text has " + std::to_string(text.size()) + " bytes, more than the " +
                  std::to_string(limits.maxBytes) + " allowed";
    return out;
  }
  if (const std::size_t deep = firstTooDeep(text, limits.maxDepth); deep != std::string_view::npos) {
    std::tie(out.line, out.column) = placeOf(text, deep);
    out.message = "arrays and objects nested more than " + std::to_string(limits.maxDepth) + " deep";
    return out;
  }
  try {
    out.value = std::make_shared<const nlohmann::json>(nlohmann::json::parse(text.begin(), text.end()));
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts the characters read, the offending one included.
    std::tie(out.line, out.column) = placeOf(text, e.byte > 0 ? e.byte - 1 : 0);
    out.message = parserMessage(e.what(), true);
  } catch (const nlohmann::json::exception& e) {
    // A number too large for a double ("1e999") is refused after it is read.
    out.message = parserMessage(e.what(), false);
  }
  return out;
}

RecordResult Records::load(std::string_view recordPath) const {
  const fs::path file = fileFor(recordPath);
  if (file.empty()) {
    return RecordResult::failure({{},
                                  0,
                                  0,
                                  "refused record path \"" + cutText(recordPath, kMaxMessageBytes) +
                                      "\": it must stay inside " + root_.string()});
  }
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    return RecordResult::failure({file, 0, 0, "no such record \"" + cutText(recordPath, kMaxMessageBytes) + "\""});
  }
  if (!fs::is_regular_file(file, ec)) {
    return RecordResult::failure({file, 0, 0, "not a regular file"});
  }
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > limits_.maxBytes) {
    return RecordResult::failure({file, 0, 0,
                                  "the record has " + std::to_string(size) + " bytes, more than the " +
                                      std::to_string(limits_.maxBytes) + " a record may have"});
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return RecordResult::failure({file, 0, 0, std::string("cannot open: ") + std::strerror(errno)});
  // The file may change between the look at its size and the read: read at
  // most one byte more than was seen, so a file that grew cannot be read on
  // without end, and let the parser judge what came.
  const std::uintmax_t expected = ec ? limits_.maxBytes : std::min<std::uintmax_t>(size, limits_.maxBytes);
  std::string text(static_cast<std::size_t>(expected) + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return RecordResult::failure({file, 0, 0, "read error"});
  text.resize(static_cast<std::size_t>(in.gcount()));

  ParsedJson parsed = parseJson(text, limits_);
  if (!parsed.ok()) return RecordResult::failure({file, parsed.line, parsed.column, std::move(parsed.message)});
  return RecordResult::success(file, std::move(parsed.value));
}

}  // namespace engine::data
