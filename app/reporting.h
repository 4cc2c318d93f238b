#pragma once
// Reporting for one run: the settings file of the data folder and the
// command line, the outbox, the uploader, and the player's answer.
#include <filesystem>
#include <iosfwd>

#include "app/options.h"

namespace engine {
class Runtime;
}

namespace app {

// "settings.json" and "outbox.sqlite" in the data folder.
std::filesystem::path settingsFile(const std::filesystem::path& dataDir);
std::filesystem::path outboxFile(const std::filesystem::path& dataDir);

// Installs reporting in the runtime (after the progress store): --analytics
// is stored as the player's answer, and the stored answer applies; the
// uploader runs when a collector is set (--collector, else the settings
// file). The first-launch question may be put only when a player is there:
// a window without the bot. Says where events go on `banner`.
void startReporting(engine::Runtime& runtime, const Options& options, const std::filesystem::path& dataDir,
                    std::ostream& banner);

// Gives the uploader the settings' flush time to send what is queued (for
// the end of a native run).
void finishReporting(engine::Runtime& runtime);

// The same at the end of a run in the browser, where nothing may wait: the
// steady-clock time by which the queue should have gone out, and one step a
// frame until it has (true while there is more to do).
double finishReportingBy(engine::Runtime& runtime);
bool finishReportingStep(engine::Runtime& runtime, double deadline);

// --outbox: every queued event as one JSON line on `out`, a summary on `err`.
int printOutbox(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

}  // namespace app
