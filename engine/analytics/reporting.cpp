/*
 * Turns game events into OpenTelemetry log records, queues them in the outbox and gives the
 * uploader its turns to send them. report() is the way in and consent is its gate. The install id
 * is cached here and stored in the outbox, so both copies have to be dropped together. poll()
 * serves the running game, while flush() and drain() push out what is left at the end.
 * installReporting() wires the service, its clients and the polling stage into a runtime.
 */
#include "engine/analytics/reporting.h"

#include <chrono>
#include <thread>

#include "engine/analytics/clients.h"
#include "engine/analytics/otlp.h"
#include "engine/analytics/uploader.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {

constexpr const char* kInstallId = "install_id";

std::int64_t unixNanos() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Reporting::Reporting(std::unique_ptr<Outbox> outbox, std::function<double()> gameSeconds, Attributes resource)
    : outbox_(std::move(outbox)), gameSeconds_(std::move(gameSeconds)), resource_(std::move(resource)) {
  // Ids must differ between installs and runs, so they do not come from the
  // game's seeded random numbers (which would also change the game's run).
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
  random_.seed(seed);
}

// Defined here because the header only declares Uploader, and destroying the unique_ptr needs the
// complete type.
Reporting::~Reporting() = default;

void Reporting::setConsent(bool agreed) {
  if (consented_ == agreed) return;
  consented_ = agreed;
  if (!agreed) {
    // Clearing the outbox removes the stored id with the records. The cached copy must go too, or
    // the first report after a new consent would carry on under the old id.
    outbox_->clear();
    installId_.reset();
  }
}

std::string Reporting::randomHex(int bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Each 64-bit word yields up to 16 digits, lowest four bits first, and the size check cuts the
  // last word short: 16 bytes take two words and give 32 digits, 4 bytes take one word and give 8.
  for (int i = 0; i < bytes; i += 8) {
    std::uint64_t word = random_();
    for (int j = 0; j < 16 && static_cast<int>(out.size()) < bytes * 2; ++j, word >>= 4) out += digits[word & 15];
  }
  return out;
}

std::string Reporting::installId() {
  if (!installId_) {
    // An id stored by an earlier run is picked up here on first need. While none is stored nothing
    // is cached, so the next call asks the outbox again.
    if (std::optional<std::string> kept = outbox_->value(kInstallId)) installId_ = *kept;
  }
  return installId_.value_or(std::string());
}

void Reporting::report(const ReportEvent& event) {
  if (!consented_) return;
  if (installId().empty()) {
    installId_ = randomHex(16);
    outbox_->setValue(kInstallId, *installId_);
  }
  // Calling an empty std::function would throw, so a missing game clock reads as 0.
  const double game = gameSeconds_ ? gameSeconds_() : 0.0;
  outbox_->append(otlp::logRecord(event, randomHex(16), unixNanos(), game));
}

Attributes Reporting::resource() {
  Attributes out = resource_;
  const std::string id = installId();
  if (!id.empty()) out.emplace_back("app.installation.id", id);
  return out;
}

void Reporting::setUploader(std::unique_ptr<Uploader> uploader) { uploader_ = std::move(uploader); }

void Reporting::poll(double nowSeconds) {
  if (uploader_) uploader_->poll(nowSeconds);
}

bool Reporting::flush(double now, double deadline) {
  if (!uploader_ || now >= deadline) return false;
  // Without consent, queued records do not count as waiting; only a batch already on its way does.
  const bool waiting = uploader_->sending() || (consented_ && outbox_->count() > 0);
  if (!waiting) return false;
  // With the deadline 3 seconds off and the next attempt 5 seconds off, waiting could send
  // nothing, so the answer is no at once.
  if (!uploader_->sending() && uploader_->nextAttempt() > deadline) return false;
  uploader_->poll(now);
  return true;
}

void Reporting::drain() {
  if (!uploader_) return;
  const double deadline = steadySeconds() + uploader_->settings().flushSeconds;
  while (flush(steadySeconds(), deadline)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

Reporting* Reporting::find(Runtime& runtime) { return runtime.find<Reporting>(); }

Reporting& installReporting(Runtime& runtime, ReportingSetup setup) {
  Runtime* clock = &runtime;
  auto reporting = std::make_shared<Reporting>(
      std::move(setup.outbox), [clock] { return clock->time(); }, std::move(setup.resource));
  runtime.provide<Reporting>(reporting);
  runtime.provide<AnalyticsClient>(std::make_shared<OutboxAnalytics>(*reporting));
  runtime.provide<SocialClient>(std::make_shared<OutboxSocial>(*reporting, std::move(setup.socialAppId)));
  Reporting* service = reporting.get();
  // The stage holds a plain pointer, so it relies on the runtime keeping the service it was
  // provided with.
  runtime.addStage(Stage::Render, [service](float) { service->poll(steadySeconds()); });
  return *reporting;
}

}  // namespace engine
