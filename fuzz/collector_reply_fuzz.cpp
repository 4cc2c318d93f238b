// A collector's answers to the uploader. An input is the answer as text:
//
//   <status>\n<Retry-After header>\n<body>
//
// (a status that is not a number stands for no answer at all). The uploader
// sends a batch of three records and takes the answer: whatever it is, the
// batch is either removed (2xx, or refused for good) or kept for a later try
// no sooner than the back-off's first wait and no later than its cap, and
// nothing the collector says can crash or hang it.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/analytics/otlp.h"
#include "engine/analytics/reporting.h"
#include "engine/analytics/uploader.h"
#include "engine/core/log.h"

namespace {

// Hands the uploader the answer of the input at its first poll.
class Answering final : public engine::HttpTransport {
 public:
  std::optional<Response> answer;
  void send(Request) override {}
  std::optional<Response> poll() override { return std::exchange(answer, std::nullopt); }
};

struct Input {
  engine::HttpTransport::Response response;
};

Input read(std::string_view bytes) {
  Input in;
  const std::size_t first = bytes.find('\n');
  const std::string_view status = bytes.substr(0, first);
  int code = 0;
  const auto parsed = std::from_chars(status.data(), status.data() + status.size(), code);
  in.response.status = parsed.ec == std::errc() && code >= 0 && code < 1000 ? code : 0;
  if (in.response.status == 0) in.response.error = "no answer";
  if (first == std::string_view::npos) return in;
  bytes.remove_prefix(first + 1);
  const std::size_t second = bytes.find('\n');
  in.response.retryAfter = std::string(bytes.substr(0, second));
  if (second != std::string_view::npos) in.response.body = std::string(bytes.substr(second + 1));
  return in;
}

constexpr double kFirstWait = 1.0;
constexpr double kCap = 300.0;

struct Fixture {
  engine::Reporting reporting{engine::makeMemoryOutbox(), [] { return 1.0; }, {{"service.name", "skater"}}};
  Answering* transport = nullptr;
  double now = 0.0;

  Fixture() {
    engine::debug::setEcho(false);
    reporting.setConsent(true);
    auto answering = std::make_unique<Answering>();
    transport = answering.get();
    engine::UploadSettings settings;
    settings.retrySeconds = kFirstWait;
    settings.retryCapSeconds = kCap;
    reporting.setUploader(
        std::make_unique<engine::Uploader>(reporting, settings, "http://127.0.0.1:4318/v1/logs", std::move(answering)));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture f;
  const Input in = read(std::string_view(reinterpret_cast<const char*>(data), size));
  const engine::otlp::Reply reply =
      engine::otlp::readReply(in.response.status, in.response.body, in.response.retryAfter);
  if (reply.rejected < 0 || reply.message.size() > 2048) __builtin_trap();

  engine::Outbox& outbox = f.reporting.outbox();
  outbox.clear();
  for (const char* text : {"a", "b", "c"}) {
    engine::ReportEvent e;
    e.kind = "design";
    e.text = text;
    f.reporting.report(e);
  }
  // Well past any wait of the input before: the batch goes out at once.
  f.now += 2 * kCap;
  engine::Uploader& uploader = *f.reporting.uploader();
  f.transport->answer = in.response;
  f.reporting.poll(f.now);
  if (uploader.sending()) __builtin_trap();
  const bool removed = outbox.count() == 0;
  const bool kept = outbox.count() == 3;
  const double wait = uploader.nextAttempt() - f.now;
  switch (reply.outcome) {
    case engine::otlp::Reply::Outcome::Accepted:
    case engine::otlp::Reply::Outcome::Refused:
      if (!removed || wait != 0.0) __builtin_trap();
      break;
    case engine::otlp::Reply::Outcome::Retry:
      if (!kept || !(wait >= kFirstWait && wait <= kCap)) __builtin_trap();
      break;
  }
  return 0;
}
