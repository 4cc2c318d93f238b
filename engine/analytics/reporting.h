#pragma once
// Reporting: the analytics and social events of a run, put in the outbox as
// OpenTelemetry log records and sent from there by the uploader (when a
// collector is configured).
//
// The player decides: until consent is given nothing is written at all, and
// taking it back empties the outbox and forgets the install id. The install
// id is random (never derived from the device), made with the first record
// after consent, and sent with every batch so that a collector can tell one
// install's events from another's. Every record carries a random id of its
// own ("log.record.uid"), so that a batch sent again after a kill can be told
// apart downstream.
//
// Reporting is a runtime service (Reporting::find); install() also provides
// the AnalyticsClient and SocialClient that write through it, and polls the
// uploader once a frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/analytics/outbox.h"

namespace engine {

class Runtime;
class Uploader;

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One event as it is reported: kind and text, an optional value, and the rest
// of what the event says as named texts.
struct ReportEvent {
  std::string kind;  // "design", "progression", ..., "social.app_event"
  std::string text;
  std::optional<double> value;
  Attributes attributes;
  int severityNumber = 9;  // OpenTelemetry's INFO
  std::string severityText = "INFO";
};

class Reporting {
 public:
  // `gameSeconds` is the game's own clock (the runtime's time); `resource`
  // names the game, its version and platform for every batch.
  Reporting(std::unique_ptr<Outbox> outbox, std::function<double()> gameSeconds, Attributes resource);
  ~Reporting();
  Reporting(const Reporting&) = delete;
  Reporting& operator=(const Reporting&) = delete;

  bool consented() const { return consented_; }
  // Taking consent back empties the outbox and forgets the install id.
  void setConsent(bool agreed);

  // Writes the event to the outbox when the player has agreed; else nothing.
  void report(const ReportEvent& event);

  Outbox& outbox() { return *outbox_; }
  // The resource attributes of a batch: the ones given, and the install id.
  Attributes resource();
  // Empty until the first record after consent.
  std::string installId();

  void setUploader(std::unique_ptr<Uploader> uploader);
  Uploader* uploader() const { return uploader_.get(); }
  // Gives the uploader its turn (wall-clock seconds); nothing without one.
  void poll(double nowSeconds);
  // One step of sending what is left before `deadline` (seconds of
  // steadySeconds()): polls the uploader and says whether to call again; no
  // once the outbox has gone out, or nothing more can go before the deadline.
  // For the end of a run in the browser, one step a frame.
  bool flush(double now, double deadline);
  // flush() until it says no, for at most the uploader's flushSeconds,
  // sleeping between steps; for the end of a native run.
  void drain();

  static Reporting* find(Runtime& runtime);

 private:
  std::string randomHex(int bytes);

  std::unique_ptr<Outbox> outbox_;
  std::function<double()> gameSeconds_;
  Attributes resource_;
  bool consented_ = false;
  std::optional<std::string> installId_;
  std::mt19937_64 random_;
  std::unique_ptr<Uploader> uploader_;
};

// Seconds of a steady wall clock, for the uploader's waits.
double steadySeconds();

struct ReportingSetup {
  std::unique_ptr<Outbox> outbox;
  Attributes resource;
  std::string socialAppId;  // put on the social records when not empty
};

// Provides Reporting, the AnalyticsClient and the SocialClient that write
// through it, and a Render stage that polls the uploader. Consent starts
// withheld. Returns the service.
Reporting& installReporting(Runtime& runtime, ReportingSetup setup);

}  // namespace engine
