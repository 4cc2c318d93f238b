/*
 * Checks how JSON records are found, parsed and read, and how templates are looked up by name. The
 * RecordsTest cases write small files under a temporary root and load them through Records, which
 * takes them through path checks, file checks and parsing together; ParseJson hands text straight
 * to parseJson. The Field test reads one document and compares the pointer and the exact message
 * of each fault, so a change of wording in the readers shows up here.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/fields.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"

using namespace engine::data;
namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named by process id and test name, so that runs side by side
// don't touch each other's files.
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
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // load. Folders are not created: SetUp makes only the root and NewLevels.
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
  // Two spaces and the opening quote fill columns 1 to 3 and the seven letters 4 to 10, which puts
  // the closing quote at 11.
  EXPECT_EQ(broken.error().column, 11);
  EXPECT_NE(broken.error().message.find("syntax error while parsing object"), std::string::npos)
      << broken.error().message;
  EXPECT_EQ(broken.error().message.find("json.exception"), std::string::npos);
  // rfind with position 0 tests for a prefix: the fault must follow the place at once, without the
  // parser's own "parse error at line" wording in between.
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
  // A directory with a record's file name exists but is no regular file, which tells that check
  // from the one for existence.
  fs::create_directories(root_ / "NewLevels" / "Level 9.json");
  // An empty file passes the file checks and is left for the parser to refuse.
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
  // Lies just above the root used below, so "../secret" names a real file and only the path check
  // can make the load fail.
  write("secret.json", "{}");
  const Records records(root_ / "NewLevels");
  for (const char* path : {"", "../secret", "/etc/passwd", "a/../../secret", ".."}) {
    const RecordResult r = records.load(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_TRUE(r.error().file.empty());
    EXPECT_NE(r.error().message.find("refused record path"), std::string::npos) << r.error().message;
  }
}

// Text from outside is refused before it can cost much: too large, nested
// too deeply, not UTF-8, numbers beyond a double. Every refusal has a short
// message and, where the text has one, a place.
TEST(ParseJson, RefusesHostileTextWithAShortMessage) {
  // Stays below the default byte limit of 1048576, as does the next string, so the depth scan and
  // the parser are what refuse them.
  const std::string deep(100'000, '[');
  const std::string longToken(1'000'000, 'x');
  struct Case {
    const char* name;
    std::string text;
    const char* fragment;
    int line;
    int column;
  };
  const Case cases[] = {
      {"deep", deep, "nested more than 32 deep", 1, 33},
      {"deep on line 2", "{\"a\":\n" + std::string(40, '[') + std::string(40, ']') + "}", "nested more than 32 deep", 2,
       32},
      {"huge number", "{\"x\": 1e999}", "number overflow parsing '1e999'", 0, 0},
      {"not UTF-8", "[\"OK\xffUL\"]", "ill-formed UTF-8 byte", 1, 5},
      {"lone surrogate", "[\"\\ud800\"]", "surrogate", 1, 9},
      {"long bad token", "[" + longToken + "]", "invalid literal", 1, 2},
      {"syntax", "{\"a\": [1, 2,]}", "syntax error while parsing value", 1, 13},
      {"empty", "", "unexpected end of input", 1, 1},
  };
  for (const Case& c : cases) {
    const ParsedJson parsed = parseJson(c.text);
    ASSERT_FALSE(parsed.ok()) << c.name;
    EXPECT_NE(parsed.message.find(c.fragment), std::string::npos) << c.name << ": " << parsed.message;
    // parseJson keeps 300 bytes of the parser's message and cutText adds its count of the rest, so
    // 400 leaves room for that.
    EXPECT_LE(parsed.message.size(), 400u) << c.name;
    EXPECT_EQ(parsed.message.find("json.exception"), std::string::npos) << c.name << ": " << parsed.message;
    EXPECT_EQ(parsed.line, c.line) << c.name;
    EXPECT_EQ(parsed.column, c.column) << c.name;
  }

  // The limits hold exactly; brackets inside strings are text, not nesting.
  EXPECT_TRUE(parseJson(std::string(32, '[') + std::string(32, ']')).ok());
  // An escaped quote does not end the string, so the brace after it is text as well and only the
  // outer array counts as a level.
  EXPECT_TRUE(parseJson("[\"" + std::string(100, '[') + "\\\"{\"]").ok());
  EXPECT_TRUE(parseJson("[1,2]", {5, 1}).ok());
  EXPECT_NE(parseJson("[1,2,3]", {5, 1}).message.find("7 bytes, more than the 5 allowed"), std::string::npos);
  EXPECT_NE(parseJson("[[1]]", {100, 1}).message.find("nested more than 1 deep"), std::string::npos);
}

TEST_F(RecordsTest, AnOversizedRecordIsRefusedUnread) {
  // Valid JSON of 200 spaces and two brackets, 202 bytes, so size is its only fault.
  write("NewLevels/Level 1.json", "[" + std::string(200, ' ') + "]");
  const Records records(root_, {100, 8});
  const RecordResult r = records.load("NewLevels/Level 1");
  ASSERT_FALSE(r.ok());
  // This wording is that of Records::load, which takes the size from the file system before it
  // opens the file; parseJson says "allowed" instead.
  EXPECT_NE(r.error().describe().find("Level 1.json: the record has 202 bytes, more than the 100 a record may have"),
            std::string::npos)
      << r.error().describe();

  write("NewLevels/Level 2.json", "{\"Words\": [1e999]}");
  const RecordResult huge = records.load("NewLevels/Level 2");
  ASSERT_FALSE(huge.ok());
  // An overflow has no place, so describe() puts the message right after the file name, without
  // line and column.
  EXPECT_NE(huge.error().describe().find("Level 2.json: number overflow parsing '1e999'"), std::string::npos)
      << huge.error().describe();
}

// Each reader checks the value's type and range and says where a fault is,
// describing the value without writing it out.
TEST(Field, ReadsCheckedValuesAndNamesThePointerOfAFault) {
  const nlohmann::json doc = nlohmann::json::parse(R"({
    "words": ["OKUL", 3, "ŞAPKAŞAPKAŞAPKA"],
    "pos": [[1, 2.5, -3], [1, 2], [1, 2, 1e300], [0, 0, 200001], "up"],
    "counts": [2147483647, -2147483648, 2147483648, -2147483649, 1.5, "7", 18446744073709551615],
    "a/b~c": {"deep": [[[[[[1]]]]]]},
    "none": null
  })");
  // Field keeps a pointer into doc and the lambdas below capture root by reference, so both must
  // live until the cases have run.
  const Field root(doc);
  EXPECT_EQ(root.member("words").entries(3)[0].text(8), "OKUL");
  EXPECT_EQ(root.member("pos").entries(9)[0].vec3(), engine::Vec3(1.0f, 2.5f, -3.0f));
  EXPECT_EQ(root.member("counts").entries(9)[0].int32(), 2147483647);
  EXPECT_EQ(root.member("counts").entries(9)[1].int32(), -2147483648);
  EXPECT_TRUE(root.member("none").absent());
  // An absent list is empty even with a cap of 0, as entries() returns before it looks at type or
  // size.
  EXPECT_TRUE(root.member("missing").entries(0).empty());
  EXPECT_EQ(root.member("words").pointer(), "/words");

  struct Case {
    const char* name;
    std::function<void()> read;
    const char* pointer;
    const char* message;
  };
  // The pointer shows how deep the fault was found: a vector of the wrong length fails at
  // "/pos/1", a number out of range at its own index, "/pos/2/2". The long string has 15 letters
  // but 18 bytes, since each "Ş" takes two.
  const Case cases[] = {
      {"not a string", [&] { root.member("words").entries(3)[1].text(8); }, "/words/1",
       "expected a string, found a number 3"},
      {"long string", [&] { root.member("words").entries(3)[2].text(8); }, "/words/2",
       "a string of 18 bytes, more than the 8 allowed"},
      {"too many", [&] { root.member("words").entries(2); }, "/words",
       "an array of 3 entries, more than the 2 allowed"},
      {"short vector", [&] { root.member("pos").entries(9)[1].vec3(); }, "/pos/1",
       "expected [x, y, z], found an array of 2"},
      {"beyond a float", [&] { root.member("pos").entries(9)[2].vec3(); }, "/pos/2/2",
       "a number 1e+300, beyond a float"},
      {"beyond a limit", [&] { root.member("pos").entries(9)[3].vec3(200000.0f); }, "/pos/3/2",
       "a number 200001, beyond +-200000"},
      {"not a vector", [&] { root.member("pos").entries(9)[4].vec3(); }, "/pos/4",
       "expected [x, y, z], found a string \"up\""},
      {"past 32 bits", [&] { root.member("counts").entries(9)[2].int32(); }, "/counts/2",
       "a number 2147483648, beyond a 32-bit integer"},
      {"below 32 bits", [&] { root.member("counts").entries(9)[3].int32(); }, "/counts/3",
       "a number -2147483649, beyond a 32-bit integer"},
      {"a real", [&] { root.member("counts").entries(9)[4].int32(); }, "/counts/4",
       "expected a whole number, found a number 1.5"},
      {"text for a number", [&] { root.member("counts").entries(9)[5].int32(); }, "/counts/5",
       "expected a whole number, found a string \"7\""},
      {"past 64 bits", [&] { root.member("counts").entries(9)[6].int32(); }, "/counts/6",
       "a number 18446744073709551615, beyond a 32-bit integer"},
      {"nested", [&] { root.member("a/b~c").member("deep").entries(1)[0].text(1); }, "/a~1b~0c/deep/0",
       "expected a string, found an array of 1"},
      {"member of an array", [&] { root.member("words").member("x"); }, "/words",
       "expected an object, found an array of 3"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.name << ": no fault";
    } catch (const FieldError& e) {
      EXPECT_EQ(e.pointer, c.pointer) << c.name;
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
  // The field name is unescaped for the reader while the pointer keeps its "~1" and "~0".
  const FieldError nested("/a~1b~0c/deep/0", "expected a string");
  EXPECT_EQ(nested.describe("Level 3.json"), "Level 3.json: field \"a/b~c\" at /a~1b~0c/deep/0: expected a string");
  EXPECT_EQ(FieldError("", "expected an object").describe("x.json"), "x.json: expected an object");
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
  // Still two: a replacement keeps its entry and the null template was never stored.
  EXPECT_EQ(catalogue.size(), 2u);
  EXPECT_TRUE(log.contains("\"Wall6\" registered again"));
  EXPECT_TRUE(log.contains("\"Nothing\" was registered without a template"));
}

}  // namespace
