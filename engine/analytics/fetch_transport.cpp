// The uploader's transport in the browser: the page's fetch(). send() starts
// it; poll() finds its outcome once the promise has settled. The page's
// collector must allow this page's origin (CORS).
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/analytics/uploader.h"

// clang-format off
EM_JS(void, skater_fetch_start, (const char* url, const char* body, const char* headers, double timeoutMs), {
  const state = Module.skaterFetch = {done: null};
  const options = {method: "POST", body: UTF8ToString(body), headers: JSON.parse(UTF8ToString(headers))};
  options.headers["Content-Type"] = "application/json";
  if (globalThis.AbortSignal && AbortSignal.timeout) options.signal = AbortSignal.timeout(timeoutMs);
  fetch(UTF8ToString(url), options)
    .then((r) => r.text().then((text) => {
      state.done = {status: r.status, body: text.substring(0, 65536), retryAfter: r.headers.get("Retry-After") || ""};
    }))
    .catch((e) => { state.done = {status: 0, body: "", retryAfter: "", error: String(e && e.message || e)}; });
});

// The settled outcome as JSON (freed by the caller), or null while pending.
EM_JS(char*, skater_fetch_poll, (), {
  const state = Module.skaterFetch;
  if (!state || !state.done) return 0;
  Module.skaterFetch = null;
  return stringToNewUTF8(JSON.stringify(state.done));
});
// clang-format on

namespace engine {

namespace {

class FetchTransport final : public HttpTransport {
 public:
  void send(Request request) override {
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    skater_fetch_start(request.url.c_str(), request.body.c_str(), headers.dump().c_str(),
                       request.timeoutSeconds * 1000.0);
  }

  std::optional<Response> poll() override {
    char* text = skater_fetch_poll();
    if (!text) return std::nullopt;
    const nlohmann::json done = nlohmann::json::parse(text, nullptr, false);
    free(text);
    Response r;
    if (!done.is_object()) {
      r.error = "fetch gave no outcome";
      return r;
    }
    r.status = done.value("status", 0);
    r.body = done.value("body", std::string());
    r.retryAfter = done.value("retryAfter", std::string());
    r.error = done.value("error", std::string());
    return r;
  }
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<FetchTransport>(); }

}  // namespace engine
