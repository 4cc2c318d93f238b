// The browser's outbox on localStorage (under node, the store's test double
// of it) and the fetch transport where there is no fetch.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/analytics/outbox.h"
#include "engine/analytics/uploader.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

// clang-format off
EM_JS(int, is_test_double, (), { return globalThis.localStorage.isTestDouble === true ? 1 : 0; });
EM_JS(void, clear_storage, (), {
  globalThis.localStorage.clear();
  if (globalThis.localStorage.isTestDouble) globalThis.localStorage.quota = Infinity;
});
EM_JS(void, set_quota, (int characters), { globalThis.localStorage.quota = characters; });
EM_JS(int, keys_starting, (const char* prefix), {
  const storage = globalThis.localStorage;
  const p = UTF8ToString(prefix);
  let n = 0;
  for (let i = 0; i < storage.length; ++i) {
    if (storage.key(i).startsWith(p)) ++n;
  }
  return n;
});
EM_JS(int, has_fetch, (), { return typeof globalThis.fetch === "function" ? 1 : 0; });
EM_JS(void, remove_entry, (const char* key), { globalThis.localStorage.removeItem(UTF8ToString(key)); });
EM_JS(void, hide_storage, (), {
  Module.hiddenStorage = globalThis.localStorage;
  Object.defineProperty(globalThis, "localStorage", {configurable: true, writable: true, value: undefined});
});
EM_JS(void, restore_storage, (), {
  Object.defineProperty(globalThis, "localStorage", {configurable: true, writable: true, value: Module.hiddenStorage});
});
// clang-format on

constexpr const char* kName = "test.outbox";

std::vector<std::string> bodies(Outbox& outbox) {
  std::vector<std::string> out;
  for (const OutboxRecord& r : outbox.oldest(1000, 1u << 30)) out.push_back(r.body);
  return out;
}

class WebOutboxTest : public testing::Test {
 protected:
  void SetUp() override { clear_storage(); }
  debug::Capture log_;
};

TEST_F(WebOutboxTest, RecordsValuesAndDropsSurviveReopeningAndSequencesGoOn) {
  std::int64_t last = 0;
  {
    auto outbox = openWebOutbox(kName, {2, 1000});
    for (const char* b : {"a", "b", "c"}) outbox->append(b);
    outbox->setValue("install_id", "id-1");
    last = outbox->oldest(10, 1000).back().sequence;
  }
  auto outbox = openWebOutbox(kName, {2, 1000});
  EXPECT_EQ(bodies(*outbox), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(outbox->dropped(), 1);
  EXPECT_EQ(outbox->value("install_id"), "id-1");
  outbox->removeThrough(last);
  EXPECT_EQ(keys_starting("test.outbox:"), 0);
  outbox->append("d");
  EXPECT_GT(outbox->oldest(1, 10).front().sequence, last);
  outbox->clear();
  EXPECT_EQ(keys_starting("test.outbox"), 0);
}

TEST_F(WebOutboxTest, AFullOutboxKeepsExactlyItsNewestRecordsInStorage) {
  auto outbox = openWebOutbox(kName, {50, 1u << 20});
  for (int i = 0; i < 500; ++i) outbox->append("record " + std::to_string(i));
  EXPECT_EQ(outbox->count(), 50u);
  EXPECT_EQ(outbox->dropped(), 450);
  EXPECT_EQ(keys_starting("test.outbox:"), 50);
  EXPECT_EQ(outbox->oldest(1, 100).front().body, "record 450");
}

TEST_F(WebOutboxTest, RecordsThatLeaveStorageBehindItsBackDoNotHoldUpTheQueue) {
  if (!is_test_double()) GTEST_SKIP() << "needs the test double's quota";
  auto outbox = openWebOutbox(kName);
  outbox->append("first");
  outbox->append("second");
  const std::int64_t first = outbox->oldest(1, 100).front().sequence;
  // Another page of the site took one, and the storage is full for the next.
  remove_entry(("test.outbox:" + std::to_string(first)).c_str());
  set_quota(1);
  outbox->append("refused");
  EXPECT_TRUE(log_.contains("could not append a record"));
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"second"});
  EXPECT_EQ(outbox->count(), 1u);
  EXPECT_TRUE(log_.contains("have gone from its storage"));
}

TEST_F(WebOutboxTest, WithoutLocalStorageTheOutboxLivesInMemoryForTheRun) {
  // As under node without the test double: the outbox starts empty every
  // time, says so once, and keeps what it is given until the run ends.
  hide_storage();
  auto outbox = openWebOutbox(kName, {2, 1000});
  restore_storage();
  for (const char* b : {"a", "b", "c"}) outbox->append(b);
  EXPECT_EQ(bodies(*outbox), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(keys_starting("test.outbox"), 0);
  EXPECT_TRUE(log_.contains("kept in memory for this run only"));
}

TEST(FetchTransport, WithoutFetchARequestEndsWithNoAnswerRatherThanAnError) {
  // Under node the tests run with --no-experimental-fetch: no fetch at all.
  if (has_fetch()) GTEST_SKIP() << "this environment has fetch";
  std::unique_ptr<HttpTransport> transport = makeHttpTransport();
  transport->send({"http://user:secret@127.0.0.1:9/v1/logs", "{}", {}, 1.0});
  const std::optional<HttpTransport::Response> response = transport->poll();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 0);
  EXPECT_NE(response->error.find("fetch"), std::string::npos) << response->error;
  EXPECT_FALSE(transport->poll().has_value()) << "one answer per request";
}

}  // namespace
