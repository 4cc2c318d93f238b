/*
 * Wires event reporting into one run. startReporting lays the command line over the settings file,
 * hands an opened outbox to the installed Reporting, applies the player's answer and attaches an
 * uploader if the collector gives a usable endpoint. The finish functions look that Reporting up
 * in the runtime again, to send what is queued in one call or a step per frame. printOutbox needs
 * no runtime: it opens the same queue directly.
 */
#include "app/reporting.h"

#include <memory>
#include <ostream>

#include "engine/analytics/reporting.h"
#include "engine/analytics/settings.h"
#include "engine/analytics/uploader.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/reporting/consent.h"

namespace app {

namespace fs = std::filesystem;

namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* kPlatform = "web";
#else
constexpr const char* kPlatform = "linux";
#endif

std::unique_ptr<engine::Outbox> openOutbox(const fs::path& dataDir, engine::OutboxLimits limits) {
#ifdef __EMSCRIPTEN__
  (void)dataDir;
  return engine::openWebOutbox("skater.outbox", limits);
#else
  return engine::openSqliteOutbox(outboxFile(dataDir), limits);
#endif
}

engine::ReportingSettings settingsOf(const fs::path& dataDir, const Options& options) {
#ifdef __EMSCRIPTEN__
  engine::ReportingSettings settings;  // the page has no data folder: the query says it all
  (void)dataDir;
#else
  engine::ReportingSettings settings = engine::readReportingSettings(settingsFile(dataDir));
#endif
  // A collector given as an empty string still replaces the file's, and startReporting then
  // attaches no uploader.
  if (options.collector) settings.upload.collector = *options.collector;
  return settings;
}

}  // namespace

fs::path settingsFile(const fs::path& dataDir) { return dataDir / "settings.json"; }
fs::path outboxFile(const fs::path& dataDir) { return dataDir / "outbox.sqlite"; }

void startReporting(engine::Runtime& runtime, const Options& options, const fs::path& dataDir, std::ostream& banner) {
  const engine::ReportingSettings settings = settingsOf(dataDir, options);
  engine::ReportingSetup setup;
  setup.outbox = openOutbox(dataDir, settings.outbox);
  setup.resource = {{"service.name", "skater"}, {"service.version", SKATER_VERSION}, {"game.platform", kPlatform}};
  setup.socialAppId = settings.socialAppId;
  engine::Reporting& reporting = engine::installReporting(runtime, std::move(setup));

  const bool player = !options.headless && !options.autoplay && !options.screenshot;
  runtime.provide(std::make_shared<game::ConsentQuestion>(game::ConsentQuestion{player}));
  // Has to precede applyStoredConsent, so that the answer applied is the one just given. Unset
  // leaves the earlier answer alone, while false is stored as a refusal.
  if (options.analytics) game::setConsent(runtime, *options.analytics);
  game::applyStoredConsent(runtime);

  // Stays empty both when no collector is set and when the one set is refused; only the second
  // case logs an error.
  std::string endpoint;
  if (!settings.upload.collector.empty()) {
    std::string why;
    if (std::optional<std::string> e = engine::logsEndpoint(settings.upload.collector, &why)) {
      endpoint = *e;
      reporting.setUploader(
          std::make_unique<engine::Uploader>(reporting, settings.upload, endpoint, engine::makeHttpTransport()));
    } else {
      engine::debug::error("reporting: the collector \"" + engine::shownUrl(settings.upload.collector) +
                           "\" cannot be used: " + why + "; nothing is sent");
    }
  }
  banner << "skater: reporting " << (reporting.consented() ? "on" : "off (not agreed)") << ", "
         << (endpoint.empty() ? std::string("no collector") : "to " + engine::shownUrl(endpoint)) << ", "
         << reporting.outbox().count() << " events queued\n";
}

void finishReporting(engine::Runtime& runtime) {
  if (engine::Reporting* reporting = engine::Reporting::find(runtime)) reporting->drain();
}

// With the clock at 100 and a flush time of 2 seconds the deadline is 102. Without an uploader it
// is the current time, so there is nothing to wait for.
double finishReportingBy(engine::Runtime& runtime) {
  engine::Reporting* reporting = engine::Reporting::find(runtime);
  const engine::Uploader* uploader = reporting ? reporting->uploader() : nullptr;
  return engine::steadySeconds() + (uploader ? uploader->settings().flushSeconds : 0.0);
}

// The deadline must come from finishReportingBy, as both read the steady clock. Without reporting
// the result is false, which ends the caller's stepping.
bool finishReportingStep(engine::Runtime& runtime, double deadline) {
  engine::Reporting* reporting = engine::Reporting::find(runtime);
  return reporting && reporting->flush(engine::steadySeconds(), deadline);
}

int printOutbox(const fs::path& dataDir, std::ostream& out, std::ostream& err) {
  const engine::ReportingSettings settings = engine::readReportingSettings(settingsFile(dataDir));
  std::unique_ptr<engine::Outbox> outbox = openOutbox(dataDir, settings.outbox);
  // The outbox is bounded: all of it fits in memory.
  const std::vector<engine::OutboxRecord> queued = outbox->oldest(outbox->count(), outbox->bytes());
  for (const engine::OutboxRecord& r : queued) out << r.body << "\n";
  // The summary goes to err so that out holds nothing but event lines.
  err << "skater: " << queued.size() << " events queued in " << outboxFile(dataDir).string() << ", "
      << outbox->dropped() << " dropped to keep within its limits\n";
  return 0;
}

}  // namespace app
