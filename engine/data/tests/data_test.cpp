#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"

using namespace engine::data;
namespace fs = std::filesystem;

namespace {

class RecordsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("skater-data-" + std::to_string(getpid())) /
            testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "NewLevels");
  }
  void TearDown() override { fs::remove_all(root_.parent_path()); }
  void write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  fs::path root_;
};

TEST_F(RecordsTest, LoadsTheJsonFileNamedByThePath) {
  write("NewLevels/Level 7.json", R"({"LevelName": "Yedi", "Words": ["OKUL", "ŞAPKA"]})");
  write("top.json", "[1, 2]");
  const Records records(root_);

  const RecordResult level = records.load("NewLevels/Level 7");
  ASSERT_TRUE(level.ok()) << level.error().describe();
  EXPECT_EQ(level.file(), root_ / "NewLevels" / "Level 7.json");
  EXPECT_EQ(level.json().at("Words").at(1).get<std::string>(), "ŞAPKA");
  EXPECT_EQ(records.load("top").json(), nlohmann::json::array({1, 2}));
  EXPECT_TRUE(records.load("NewLevels/./Level 7").ok());
}

TEST_F(RecordsTest, MalformedRecordNamesFileLineColumnAndFault) {
  // Line 3 lacks the comma after its value; the parser trips on the next key,
  // and the place is the last character it read (the key's closing quote).
  write("NewLevels/Level 2.json", "{\n  \"LevelName\": \"Two\",\n  \"Words\": [\"A\"]\n  \"wordPos\": []\n}\n");
  write("NewLevels/Level 3.json", "{\"Words\": [\"AB\", ");
  const Records records(root_);

  const RecordResult broken = records.load("NewLevels/Level 2");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().file, root_ / "NewLevels" / "Level 2.json");
  EXPECT_EQ(broken.error().line, 4);
  EXPECT_EQ(broken.error().column, 11);
  EXPECT_NE(broken.error().message.find("syntax error while parsing object"), std::string::npos)
      << broken.error().message;
  EXPECT_EQ(broken.error().message.find("json.exception"), std::string::npos);
  EXPECT_EQ(broken.error().describe().rfind((root_ / "NewLevels" / "Level 2.json").string() + ":4:11: syntax error", 0),
            0u)
      << broken.error().describe();
  EXPECT_THROW(broken.json(), std::logic_error);

  const RecordResult cut = records.load("NewLevels/Level 3");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().line, 1);
  EXPECT_NE(cut.error().message.find("unexpected end of input"), std::string::npos) << cut.error().message;
}

TEST_F(RecordsTest, MissingOrUnreadableRecordsAreErrorsNamingTheFile) {
  fs::create_directories(root_ / "NewLevels" / "Level 9.json");
  write("NewLevels/Empty.json", "");
  const Records records(root_);
  struct Case {
    const char* path;
    const char* fragment;
  };
  for (const Case& c : {Case{"NewLevels/Level 99", "no such record \"NewLevels/Level 99\""},
                        Case{"NewLevels/Level 9", "not a regular file"}, Case{"NewLevels/Empty", "end of input"}}) {
    const RecordResult r = records.load(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_NE(r.error().describe().find(c.fragment), std::string::npos) << r.error().describe();
    EXPECT_NE(r.error().describe().find(root_.string()), std::string::npos) << r.error().describe();
  }
}

TEST_F(RecordsTest, PathsThatLeaveTheRootAreRefused) {
  write("secret.json", "{}");
  const Records records(root_ / "NewLevels");
  for (const char* path : {"", "../secret", "/etc/passwd", "a/../../secret", ".."}) {
    const RecordResult r = records.load(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_TRUE(r.error().file.empty());
    EXPECT_NE(r.error().message.find("refused record path"), std::string::npos) << r.error().message;
  }
}

TEST(TemplateCatalogue, FindsTemplatesByNameAndReportsReplacements) {
  TemplateCatalogue catalogue;
  auto wall = engine::SceneObject::create("Wall6");
  auto diamonds = engine::SceneObject::create("Diamonds1");
  catalogue.add("Wall6", wall);
  catalogue.add("Diamonds1", diamonds);
  EXPECT_EQ(catalogue.find("Wall6"), wall);
  EXPECT_EQ(catalogue.find("Diamonds1"), diamonds);
  EXPECT_EQ(catalogue.find("Wall7"), nullptr);
  EXPECT_EQ(catalogue.names(), (std::vector<std::string>{"Diamonds1", "Wall6"}));

  engine::debug::Capture log;
  auto other = engine::SceneObject::create("Wall6b");
  catalogue.add("Wall6", other);
  catalogue.add("Nothing", nullptr);
  EXPECT_EQ(catalogue.find("Wall6"), other);
  EXPECT_FALSE(catalogue.contains("Nothing"));
  EXPECT_EQ(catalogue.size(), 2u);
  EXPECT_TRUE(log.contains("\"Wall6\" registered again"));
  EXPECT_TRUE(log.contains("\"Nothing\" was registered without a template"));
}

}  // namespace
