// The reporting settings: any bytes as the data folder's "settings.json",
// read as the game reads it. A fault of the file must come back as the
// defaults with a log line, never as a crash, a hang or undefined behaviour,
// and what is read keeps within the bounds the uploader relies on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/analytics/settings.h"
#include "engine/analytics/uploader.h"
#include "engine/core/log.h"

namespace {

bool positiveAndFinite(double seconds) { return seconds > 0.0 && std::isfinite(seconds); }

bool token(const std::string& name) {
  for (unsigned char c : name) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) {
      return false;
    }
  }
  return !name.empty();
}

bool plainHeaderText(const std::string& text) {
  for (unsigned char c : text) {
    if (c < ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::debug::setEcho(false);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const engine::ReportingSettings s = engine::parseReportingSettings(text, "settings.json");
  const engine::UploadSettings& u = s.upload;
  if (u.batchRecords < 1 || u.batchBytes < 1 || s.outbox.maxRecords < 1 || s.outbox.maxBytes < 1) __builtin_trap();
  if (!positiveAndFinite(u.retrySeconds) || !positiveAndFinite(u.retryCapSeconds) ||
      !positiveAndFinite(u.timeoutSeconds) || !positiveAndFinite(u.flushSeconds)) {
    __builtin_trap();
  }
  for (const auto& [name, value] : u.headers) {
    if (!token(name) || !plainHeaderText(value)) __builtin_trap();
  }
  // Whatever the file names as the collector is either refused with a reason
  // or made an endpoint of http(s) with no space or control character.
  std::string why;
  if (const std::optional<std::string> endpoint = engine::logsEndpoint(u.collector, &why)) {
    if (endpoint->rfind("http", 0) != 0 || endpoint->find_first_of(" \t\r\n") != std::string::npos) __builtin_trap();
  } else if (why.empty()) {
    __builtin_trap();
  }
  engine::shownUrl(u.collector);
  return 0;
}
