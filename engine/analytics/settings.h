#pragma once
// The reporting settings of an installation: a JSON file in the data folder
// ("settings.json"), every member optional:
//
//   {
//     "collector": "http://127.0.0.1:4318",       where to send; none: nothing leaves the machine
//     "collectorHeaders": {"Authorization": "..."}, keys the collector asks for, sent as headers
//     "socialAppId": "1234",                       the social application id
//     "upload": {"batchRecords": 200, "batchBytes": 262144, "retrySeconds": 1,
//                "retryCapSeconds": 300, "timeoutSeconds": 10, "flushSeconds": 3},
//     "outbox": {"maxRecords": 10000, "maxBytes": 4194304}
//   }
//
// The file is read within limits (64 KiB, the nesting of this shape); a
// fault is logged with the file and the JSON pointer of the value and the
// defaults stand, so a broken file never stops the game. Header values are
// secrets: they are never logged.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/analytics/outbox.h"
#include "engine/analytics/uploader.h"

namespace engine {

struct ReportingSettings {
  UploadSettings upload;
  OutboxLimits outbox;
  std::string socialAppId;
};

// The settings in `text`; `source` names it in log lines. Never throws.
ReportingSettings parseReportingSettings(std::string_view text, std::string_view source);
// The file's settings; the defaults when there is no such file.
ReportingSettings readReportingSettings(const std::filesystem::path& file);

}  // namespace engine
