// The uploader's transport natively: libcurl's multi interface, moved on by
// poll() from the frame loop and never waited on (the name lookup runs in
// curl's own resolver thread; nothing of ours does).
//
// libcurl is opened when the first transport is made, not linked: with what
// it pulls in (TLS, Kerberos, LDAP...) it would be about a third of the
// symbols the loader binds before main, and only a run that sends reports
// uses it.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <type_traits>

#include "engine/analytics/uploader.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// The same size as the largest body readReply() in otlp.cpp will still parse. Bytes beyond it are
// received but not kept.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// The functions of libcurl the transport calls.
struct Curl {
  // decltype only reads the types from curl.h, so naming the functions here makes no link
  // reference to libcurl. A null pointer means the function is not bound yet.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// libcurl, opened and started once; nullptr (logged once) when it cannot be.
const Curl* curl() {
  // The static runs the lambda once per process and keeps its result, so a failed load is not
  // tried again by later transports. The library handle is never closed, because the bound
  // pointers must stay usable until the process ends.
  static const Curl* const loaded = []() -> const Curl* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      debug::error(std::string("reports cannot be sent: libcurl.so.4 does not load (") + (why ? why : "?") + ")");
      return nullptr;
    }
    // Static, since the pointer handed out must outlive the lambda.
    static Curl api;
    bool complete = true;
    // A missing function clears the flag but does not stop the binding, so one run logs every
    // missing name. decltype(function) is a reference here, and the cast needs the plain pointer
    // type under it.
    auto bind = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      if (!function) {
        debug::error(std::string("reports cannot be sent: libcurl has no ") + name);
        complete = false;
      }
    };
    bind(api.global_init, "curl_global_init");
    bind(api.multi_init, "curl_multi_init");
    bind(api.multi_cleanup, "curl_multi_cleanup");
    bind(api.multi_add_handle, "curl_multi_add_handle");
    bind(api.multi_remove_handle, "curl_multi_remove_handle");
    bind(api.multi_perform, "curl_multi_perform");
    bind(api.multi_info_read, "curl_multi_info_read");
    bind(api.easy_init, "curl_easy_init");
    bind(api.easy_cleanup, "curl_easy_cleanup");
    bind(api.easy_setopt, "curl_easy_setopt");
    bind(api.easy_getinfo, "curl_easy_getinfo");
    bind(api.easy_strerror, "curl_easy_strerror");
    bind(api.slist_append, "curl_slist_append");
    bind(api.slist_free_all, "curl_slist_free_all");
    if (!complete) return nullptr;
    api.global_init(CURL_GLOBAL_DEFAULT);
    return &api;
  }();
  return loaded;
}

// Carries one request at a time: send() sets it up, poll() moves it on and hands back one Response
// for it, and finished() returns the object to idle. The multi handle lives as long as the
// transport, while the easy handle and header list belong to a single request.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() : api_(curl()) {
    if (api_) multi_ = api_->multi_init();
  }
  // The easy handle has to leave the multi handle before that is cleaned up, so release() comes
  // first.
  ~CurlTransport() override {
    release();
    if (multi_) api_->multi_cleanup(multi_);
  }
  // The object owns raw handles and gives its own address to libcurl as callback data, so it must
  // not be copied. Declaring these also leaves it without a move.
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // Sending while another request is out abandons that one, and its outcome is never reported.
  void send(Request request) override {
    release();
    request_ = std::move(request);
    answer_.clear();
    retryAfter_.clear();
    failure_.clear();
    // Set before the early returns below, because poll() reports failure_ only while a request is
    // out.
    out_ = true;
    // A request that cannot start is answered as failed by the next poll.
    if (!api_) {
      failure_ = "libcurl is not there";
      return;
    }
    easy_ = api_->easy_init();
    if (!easy_ || !multi_) {
      failure_ = "libcurl could not start a request";
      return;
    }
    for (const auto& [name, value] : request_.headers)
      headers_ = api_->slist_append(headers_, (name + ": " + value).c_str());
    // Without this header libcurl labels POST data as a form.
    headers_ = api_->slist_append(headers_, "Content-Type: application/json");
    api_->easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    // Any other scheme in the URL, such as file, makes the transfer fail.
    api_->easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    api_->easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    // libcurl keeps this pointer and does not copy the body, so request_ must stay unchanged until
    // release(). The size is given separately, so the body is not measured up to a NUL.
    api_->easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
    api_->easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    // Seconds become whole milliseconds with the fraction cut off: 2.5 gives 2500. The same limit
    // covers the connection alone and the whole transfer.
    api_->easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeoutSeconds * 1000.0));
    api_->easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.timeoutSeconds * 1000.0));
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    api_->easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    api_->easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
    api_->easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    api_->easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransport::header);
    api_->easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    api_->easy_setopt(easy_, CURLOPT_USERAGENT, "skater");
    if (api_->multi_add_handle(multi_, easy_) != CURLM_OK) failure_ = "libcurl could not start a request";
  }

  std::optional<Response> poll() override {
    if (!out_) return std::nullopt;
    // Checked before any libcurl call, since api_ or multi_ may be null when the start failed.
    if (!failure_.empty()) return finished(0, failure_);
    int running = 0;
    // Does whatever work is ready now and returns without waiting, so a transfer advances only as
    // often as poll() is called.
    api_->multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = api_->multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
      // Status 0 means that no complete answer came. An HTTP error such as 503 still counts as
      // CURLE_OK and goes out below with its status and no error text.
      if (message->data.result != CURLE_OK) return finished(0, api_->easy_strerror(message->data.result));
      long status = 0;
      api_->easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      return finished(static_cast<int>(status), {});
    }
    return std::nullopt;
  }

 private:
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<CurlTransport*>(self);
    const std::size_t bytes = size * count;
    // With 65000 bytes held, a chunk of 16384 adds only 536, and later chunks add nothing.
    if (t.answer_.size() < kMaxAnswerBytes) t.answer_.append(data, std::min(bytes, kMaxAnswerBytes - t.answer_.size()));
    // Claims the whole chunk even when it was cut, because libcurl aborts a transfer whose
    // callback returns a smaller number.
    return bytes;
  }

  // libcurl calls this once per header line, line ending included. Names are compared in lower
  // case because HTTP header names ignore case.
  static std::size_t header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<CurlTransport*>(self);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    const std::string name = "retry-after:";
    if (line.size() > name.size()) {
      std::string head = line.substr(0, name.size());
      for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (head == name) {
        std::string value = line.substr(name.size());
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        // For "Retry-After: 120\r\n" the value is " 120\r\n", first is 1 and last is 3, which
        // leaves "120". A value of blanks alone becomes empty.
        t.retryAfter_ = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
      }
    }
    return bytes;
  }

  // The error comes by value, so it is already a copy when release() frees the handle it may have
  // come from.
  Response finished(int status, std::string error) {
    out_ = false;
    Response r;
    r.status = status;
    r.body = std::move(answer_);
    r.retryAfter = std::move(retryAfter_);
    r.error = std::move(error);
    release();
    return r;
  }

  void release() {
    if (easy_) {
      // Taken out of the multi handle before cleanup, the order libcurl requires.
      if (multi_) api_->multi_remove_handle(multi_, easy_);
      api_->easy_cleanup(easy_);
      easy_ = nullptr;
    }
    // Freed after the easy handle, which refers to the list without copying it. Nulling both
    // pointers lets release() run again with nothing to do.
    if (headers_) api_->slist_free_all(headers_);
    headers_ = nullptr;
  }

  // Null when libcurl could not be loaded; multi_ and easy_ then stay null too.
  const Curl* api_;
  CURLM* multi_ = nullptr;
  bool out_ = false;  // a request was sent and not answered yet
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  Request request_;
  std::string answer_;
  std::string retryAfter_;
  // Not empty only when the current request could not be started.
  std::string failure_;
};

}  // namespace

// fetch_transport.cpp defines the same function, so a program can link only one of the two.
std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace engine
