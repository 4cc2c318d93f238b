// The uploader's transport natively: libcurl's multi interface, moved on by
// poll() from the frame loop and never waited on (the name lookup runs in
// curl's own resolver thread; nothing of ours does).
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/analytics/uploader.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
  }
  ~CurlTransport() override {
    release();
    if (multi_) curl_multi_cleanup(multi_);
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void send(Request request) override {
    release();
    request_ = std::move(request);
    answer_.clear();
    retryAfter_.clear();
    easy_ = curl_easy_init();
    if (!easy_ || !multi_) {
      failure_ = "libcurl could not start a request";
      return;
    }
    failure_.clear();
    for (const auto& [name, value] : request_.headers)
      headers_ = curl_slist_append(headers_, (name + ": " + value).c_str());
    headers_ = curl_slist_append(headers_, "Content-Type: application/json");
    curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransport::write);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransport::header);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, "skater");
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) failure_ = "libcurl could not start a request";
  }

  std::optional<Response> poll() override {
    if (!easy_) return std::nullopt;
    if (!failure_.empty()) return finished(0, failure_);
    int running = 0;
    curl_multi_perform(multi_, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
      if (message->data.result != CURLE_OK) return finished(0, curl_easy_strerror(message->data.result));
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      return finished(static_cast<int>(status), {});
    }
    return std::nullopt;
  }

 private:
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<CurlTransport*>(self);
    const std::size_t bytes = size * count;
    if (t.answer_.size() < kMaxAnswerBytes) t.answer_.append(data, std::min(bytes, kMaxAnswerBytes - t.answer_.size()));
    return bytes;
  }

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
        t.retryAfter_ = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
      }
    }
    return bytes;
  }

  Response finished(int status, std::string error) {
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
      if (multi_) curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
      easy_ = nullptr;
    }
    curl_slist_free_all(headers_);
    headers_ = nullptr;
  }

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  Request request_;
  std::string answer_;
  std::string retryAfter_;
  std::string failure_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeHttpTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace engine
