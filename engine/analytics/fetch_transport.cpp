// The uploader's transport in the browser: the page's fetch(). send() starts
// it; poll() finds its outcome once the promise has settled. The page's
// collector must allow this page's origin (CORS).
#include <emscripten.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/analytics/uploader.h"

// clang-format off
// A user name and password in the URL become the Authorization header
// (fetch refuses URLs that hold them), unless the settings give one.
EM_JS(void, skater_fetch_start, (const char* url, const char* body, const char* headers, double timeoutMs), {
  const state = Module.skaterFetch = {done: null};
  const failed = (e) => { state.done = {status: 0, body: "", retryAfter: "", error: String(e && e.message || e)}; };
  try {
    const target = new URL(UTF8ToString(url));
    const options = {method: "POST", body: UTF8ToString(body), headers: JSON.parse(UTF8ToString(headers))};
    options.headers["Content-Type"] = "application/json";
    if (target.username || target.password) {
      if (!Object.keys(options.headers).some((h) => h.toLowerCase() === "authorization")) {
        const user = decodeURIComponent(target.username) + ":" + decodeURIComponent(target.password);
        options.headers["Authorization"] = "Basic " + btoa(unescape(encodeURIComponent(user)));
      }
      target.username = "";
      target.password = "";
    }
    if (globalThis.AbortSignal && AbortSignal.timeout) options.signal = AbortSignal.timeout(timeoutMs);
    fetch(target.href, options)
      .then((r) => r.text().then((text) => {
        state.done = {status: r.status, body: text.substring(0, 65536), retryAfter: r.headers.get("Retry-After") || ""};
      }))
      .catch(failed);
  } catch (e) {
    // No fetch here (node without it), or a request it will not make.
    failed(e);
  }
});

// The settled outcome as JSON, in two steps as the outbox's texts: its
// length in bytes (-1 while pending), then the copy.
EM_JS(int, skater_fetch_poll, (), {
  const state = Module.skaterFetch;
  if (!state || !state.done) return -1;
  Module.skaterFetch = null;
  Module.skaterFetchText = JSON.stringify(state.done);
  return lengthBytesUTF8(Module.skaterFetchText);
});

EM_JS(void, skater_fetch_take, (char* out, int size), {
  stringToUTF8(Module.skaterFetchText, out, size);
  Module.skaterFetchText = null;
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
    const int length = skater_fetch_poll();
    if (length < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    skater_fetch_take(text.data(), length + 1);
    text.pop_back();
    const nlohmann::json done = nlohmann::json::parse(text, nullptr, false);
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
