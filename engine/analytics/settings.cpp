/*
 * Reads the reporting settings from JSON and falls back to defaults for whatever is not given.
 * readReportingSettings() checks the file's size and loads it, then hands the text to
 * parseReportingSettings(), which walks the members through data::Field. The helpers each check
 * one value and signal a fault by throwing data::FieldError, which a single catch turns into a log
 * line. Settings are taken whole or not at all.
 */
#include "engine/analytics/settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/log.h"
#include "engine/data/fields.h"
#include "engine/data/records.h"

namespace engine {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxText = 2048;
constexpr std::size_t kMaxHeaders = 32;

double positive(const data::Field& field, double fallback, float limit) {
  if (field.absent()) return fallback;
  const float value = field.real(limit);
  // Written as a negated comparison so that NaN is refused along with 0 and negative numbers.
  if (!(value > 0.0f)) field.fail("expected a number above 0");
  return value;
}

std::size_t count(const data::Field& field, std::size_t fallback) {
  if (field.absent()) return fallback;
  const std::int32_t value = field.int32();
  // Checked before the cast, since -1 would otherwise turn into the largest std::size_t.
  if (value < 1) field.fail("expected a whole number from 1");
  return static_cast<std::size_t>(value);
}

// A header name is an HTTP token: letters, digits and !#$%&'*+-.^_`|~.
bool headerName(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    // The ranges are spelled out so that the result does not depend on the locale. "X-Key" passes,
    // while "X Key" fails at the space.
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string header(const data::Field& field, const char* what) {
  const std::string text = field.text(kMaxText);
  for (unsigned char c : text) {
    // A line break inside a value would end the header early and start another. The loop variable
    // is unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative. The message
    // names the kind of text but not its content, which may be a secret.
    if (c < ' ' || c == 0x7f) field.fail(std::string("a header ") + what + " may not hold control characters");
  }
  return text;
}

}  // namespace

ReportingSettings parseReportingSettings(std::string_view text, std::string_view source) {
  ReportingSettings out;
  // The size limit applies here as well, because the text need not have come through
  // readReportingSettings().
  const data::ParsedJson parsed = data::parseJson(text, {kMaxFileBytes, 4});
  if (!parsed.ok()) {
    debug::error("reporting: " + std::string(source) +
                 (parsed.line ? ":" + std::to_string(parsed.line) + ":" + std::to_string(parsed.column) : "") + ": " +
                 parsed.message + "; nothing is sent");
    return out;
  }
  // Filled member by member and returned only at the end: a bad timeoutSeconds also discards a
  // collector that was read before it, and `out` still holds the defaults.
  ReportingSettings read;
  try {
    const data::Field root(*parsed.value);
    if (!root.value().is_object()) root.expected("an object");
    const data::Field collector = root.member("collector");
    if (!collector.absent()) read.upload.collector = collector.text(kMaxText);
    const data::Field headers = root.member("collectorHeaders");
    if (!headers.absent()) {
      if (!headers.value().is_object()) headers.expected("an object of header names and values");
      if (headers.value().size() > kMaxHeaders) headers.fail("more than " + std::to_string(kMaxHeaders) + " headers");
      for (const auto& item : headers.value().items()) {
        const data::Field value = headers.member(item.key());
        std::string name = item.key();
        if (!headerName(name)) value.fail("not a header name (letters, digits and !#$%&'*+-.^_`|~ only)");
        read.upload.headers.emplace_back(std::move(name), header(value, "value"));
      }
    }
    const data::Field app = root.member("socialAppId");
    if (!app.absent()) read.socialAppId = app.text(kMaxText);
    const data::Field upload = root.member("upload");
    if (!upload.absent()) {
      // Each setting is passed as its own fallback, so an absent member keeps the default it
      // already has.
      read.upload.batchRecords = count(upload.member("batchRecords"), read.upload.batchRecords);
      read.upload.batchBytes = count(upload.member("batchBytes"), read.upload.batchBytes);
      read.upload.retrySeconds = positive(upload.member("retrySeconds"), read.upload.retrySeconds, 86400.0f);
      read.upload.retryCapSeconds = positive(upload.member("retryCapSeconds"), read.upload.retryCapSeconds, 86400.0f);
      read.upload.timeoutSeconds = positive(upload.member("timeoutSeconds"), read.upload.timeoutSeconds, 600.0f);
      read.upload.flushSeconds = positive(upload.member("flushSeconds"), read.upload.flushSeconds, 600.0f);
    }
    const data::Field outbox = root.member("outbox");
    if (!outbox.absent()) {
      read.outbox.maxRecords = count(outbox.member("maxRecords"), read.outbox.maxRecords);
      read.outbox.maxBytes = count(outbox.member("maxBytes"), read.outbox.maxBytes);
    }
  } catch (const data::FieldError& e) {
    debug::error("reporting: " + e.describe(source) + "; nothing is sent");
    return out;
  }
  return read;
}

ReportingSettings readReportingSettings(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw. A missing file simply means default settings and is not
  // logged.
  if (!std::filesystem::exists(file, ec)) return {};
  const auto size = std::filesystem::file_size(file, ec);
  // On an error the size is no real size, so `ec` is tested first and also decides which message
  // is logged.
  if (ec || size > kMaxFileBytes) {
    debug::error("reporting: " + file.string() + ": " +
                 (ec ? ec.message() : "larger than " + std::to_string(kMaxFileBytes) + " bytes") + "; nothing is sent");
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that could not be opened leaves the stream failed without having reached its end.
  if (!in && !in.eof()) {
    debug::error("reporting: " + file.string() + " cannot be read; nothing is sent");
    return {};
  }
  return parseReportingSettings(text.str(), file.string());
}

}  // namespace engine
