/*
 * Runs the level record loader over three sets of JSON: the shipped assets, small fixture records
 * kept beside the tests, and mutations of one good record written to a temporary directory. Each
 * test resolves template names against a catalogue filled by the game's own registration, so the
 * names in the records must be registered ones unless a test is about an unknown name. Two kinds
 * of trouble are kept apart throughout: a malformed record yields no value and an error text that
 * the caller has to log, while an unknown template name yields a usable record, a null entry and a
 * log line from the loader itself.
 */
#include "game/progress/level_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/content/track.h"
#include "game/rider/reach.h"

using game::LevelData;
using game::loadLevelData;

namespace {

namespace fs = std::filesystem;

// Fixed when the tests are built, so the records are found whatever directory the tests run from.
const std::filesystem::path kSource = SKATER_SOURCE_DIR;

engine::data::TemplateCatalogue shippedTemplates() {
  engine::data::TemplateCatalogue catalogue;
  game::content::registerTemplates(catalogue);
  return catalogue;
}

TEST(LevelRecordPath, IsThePrefixFollowedByTheDecimalNumber) {
  EXPECT_EQ(game::levelRecordPath(1), "NewLevels/Level 1");
  EXPECT_EQ(game::levelRecordPath(7), "NewLevels/Level 7");
  EXPECT_EQ(game::levelRecordPath(25), "NewLevels/Level 25");
}

TEST(ShippedLevels, LoadAndMeetTheInvariantsOfAUsableRecord) {
  const engine::data::Records records(kSource / "assets");
  const auto catalogue = shippedTemplates();
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    // An empty log here means that each template name in the record was found, since an unknown
    // one is logged without failing the load.
    engine::debug::Capture log;
    auto loaded = loadLevelData(records, catalogue, game::levelRecordPath(n));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_TRUE(log.lines().empty());
    const LevelData& level = *loaded.value;
    // These sizes are asserted, not just expected: the word count is used below in an unsigned
    // subtraction, which would wrap round for an empty list.
    ASSERT_GE(level.Words.size(), 3u);
    ASSERT_LE(level.Words.size(), 5u);

    std::size_t letters = 0;
    // Counts characters and not bytes: "KİTAP" is 5 letters in 6 bytes of UTF-8. The positions
    // form one flat list over all the words, so the total has to be covered, not each word by
    // itself.
    for (auto& word : level.Words) letters += engine::splitCharacters(word).size();
    ASSERT_GE(level.wordPos.size(), letters);
    for (const engine::Vec3& p : level.wordPos) {
      EXPECT_GE(p.x, game::reach::kMinX);
      EXPECT_LE(p.x, game::reach::kMaxX);
      // The corridor runs towards negative z, so no letter may stand behind the start of its word.
      EXPECT_LE(p.z, 0.0f);
    }
    ASSERT_GE(level.diamond.size(), level.Words.size());
    for (auto& group : level.diamond) EXPECT_NE(group, nullptr);
    ASSERT_FALSE(level.Wall.empty());
    for (auto& segment : level.Wall) EXPECT_NE(segment, nullptr);
    // A gate stands between two neighbouring words, so three words need two.
    ASSERT_GE(level.BigDoorPos.size(), level.Words.size() - 1);
    for (std::size_t i = 1; i < level.BigDoorPos.size(); ++i) {
      EXPECT_LT(level.BigDoorPos[i].z, level.BigDoorPos[i - 1].z) << "gates run down the corridor";
    }
  }
}

class FixtureRecords : public testing::Test {
 protected:
  engine::data::Records records_{kSource / "game" / "progress" / "tests" / "records"};
  engine::data::TemplateCatalogue catalogue_ = shippedTemplates();
};

TEST_F(FixtureRecords, FaultyRecordsAreErrorsThatSayWhereAndWhat) {
  struct Case {
    const char* path;
    const char* fragment;
  };
  // The fragments pin down how a fault is located: file and line for a syntax error, field name
  // and JSON pointer for a wrong value. The last path leads back by ".." to a record that exists,
  // so its refusal comes from the form of the path and not from a missing file.
  for (const Case& c : {
           Case{"NewLevels/Broken", "Broken.json:3:"},
           Case{"NewLevels/WrongVector",
                "WrongVector.json: field \"wordPos\" at /wordPos/1: expected [x, y, z], found an array of 2"},
           Case{"NewLevels/WordsNotAList", "field \"Words\" at /Words: expected an array, found a string \"OKUL\""},
           Case{"NewLevels/TemplateNotAName", "field \"diamond\" at /diamond/0: expected a string, found a number"},
           Case{"NewLevels/NotAnObject", "expected an object at the top, found an array"},
           Case{"NewLevels/Level 404", "no such record \"NewLevels/Level 404\""},
           Case{"../records/NewLevels/Broken", "refused record path"},
       }) {
    engine::debug::Capture log;
    auto loaded = loadLevelData(records_, catalogue_, c.path);
    ASSERT_FALSE(loaded) << c.path;
    EXPECT_NE(loaded.error.find(c.fragment), std::string::npos) << loaded.error;
    EXPECT_TRUE(log.lines().empty()) << "the caller logs the failure";
  }
}

// Mutations of a shipped record, each an error of that record that names the
// file and, for a fault in a field, the field and its JSON pointer.
TEST(LevelRecordMutations, AreRefusedWithTheFileTheFieldAndThePointer) {
  // The process number keeps test processes that run at the same time out of each other's files.
  const fs::path root = fs::temp_directory_path() / ("skater-level-data-" + std::to_string(getpid()));
  // Clears what an interrupted run with the same process number may have left.
  fs::remove_all(root);
  fs::create_directories(root / "NewLevels");
  // The first shipped record as it once was: the cases below quote it.
  std::ifstream in(kSource / "game" / "progress" / "tests" / "records" / "NewLevels" / "Three Words.json",
                   std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), {});
  // Swaps the first occurrence only, which is why replacing "[0, 0, 0]" reaches entry 0 of
  // wordPos. The quoted text must match the record to the space; otherwise the expectation reports
  // it.
  auto replaced = [&](const std::string& from, const std::string& to) {
    const auto at = good.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return good.substr(0, at) + to + good.substr(at + from.size());
  };
  // Builds a whole Words field: words(2, "CAT") gives "Words": ["CAT","CAT"].
  auto words = [](std::size_t n, const std::string& word) {
    std::string out = "\"Words\": [";
    for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + word + "\"";
    return out + "]";
  };
  // 5000 entries against the 4096 allowed. The case that uses this cuts the record's own Wall line
  // from its key to just before the trailing comma, so the result is still valid JSON and fails on
  // the count alone.
  std::string walls = "\"Wall\": [";
  for (int i = 0; i < 5000; ++i) walls += i ? ",\"Wall6\"" : "\"Wall6\"";
  walls += "]";
  const std::string words1 = "\"Words\": [\"CAT\", \"DOG\", \"SUN\"]";
  const std::string firstPos = "[0, 0, 0]";

  // The texts are built at run time, so the case owns them as strings; the name is a literal.
  struct Case {
    const char* name;
    std::string text;
    std::string fragment;
  };
  // Neighbouring cases separate limits that are easily confused. 1e39 fits a double and is refused
  // by the coordinate range, while -1e999 overflows in the parser. 33 letters break the letter
  // limit, while 1000 bytes break the byte limit first. Line and column numbers in the fragments
  // follow the layout of the record file, so reformatting that file means updating them.
  const Case cases[] = {
      {"words not a list", replaced(words1, "\"Words\": \"CAT\""),
       "field \"Words\" at /Words: expected an array, found a string \"CAT\""},
      {"word not a string", replaced(words1, "\"Words\": [\"CAT\", 7, \"SUN\"]"),
       "field \"Words\" at /Words/1: expected a string, found a number 7"},
      {"short vector", replaced(firstPos, "[0, 0]"),
       "field \"wordPos\" at /wordPos/0: expected [x, y, z], found an array of 2"},
      {"text in a vector", replaced(firstPos, "[0, \"0\", 0]"),
       "field \"wordPos\" at /wordPos/0/1: expected a number, found a string \"0\""},
      {"far coordinate", replaced(firstPos, "[1e39, 0, 0]"),
       "field \"wordPos\" at /wordPos/0/0: a number 1e+39, beyond +-100000"},
      {"number beyond a double", replaced("[0, 0, -85]", "[0, 0, -1e999]"),
       "Level 1.json: number overflow parsing '-1e999'"},
      {"deep wordPos entry", replaced(firstPos, std::string(5000, '[') + std::string(5000, ']')),
       "Level 1.json:5:35: arrays and objects nested more than 32 deep"},
      {"deep BigDoorPos entry", replaced("[0, 0, -85]", std::string(75000, '[') + std::string(75000, ']')),
       "arrays and objects nested more than 32 deep"},
      {"not UTF-8", replaced("\"DOG\"", "\"D\xc3G\""),
       "Level 1.json:3:23: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
      {"syntax error", replaced("\"letter\": []", "\"letter\": [],"),
       "Level 1.json:22:1: syntax error while parsing object key"},
      {"too many words", replaced(words1, words(101, "CAT")),
       "field \"Words\" at /Words: an array of 101 entries, more than the 100 allowed"},
      {"word too long", replaced(words1, words(1, std::string(33, 'A'))),
       "field \"Words\" at /Words/0: a word of 33 letters, more than the 32 a word may have"},
      {"word of Turkish letters too long",
       replaced(words1, words(1,
                              [] {
                                std::string w;
                                // Each of these letters takes two bytes, so the word has 66 bytes,
                                // under the 128 allowed. Only a count of letters can refuse it.
                                for (int i = 0; i < 33; ++i) w += "Ş";
                                return w;
                              }())),
       "a word of 33 letters"},
      {"word far too long", replaced(words1, words(1, std::string(1000, 'A'))),
       "field \"Words\" at /Words/0: a string of 1000 bytes, more than the 128 allowed"},
      {"record too large", replaced(words1, words(1, std::string(10'000'000, 'A'))),
       "Level 1.json: the record has 10000482 bytes, more than the 1048576 a record may have"},
      {"too many walls",
       replaced(good.substr(good.find("\"Wall\""), good.find("\n", good.find("\"Wall\"")) - good.find("\"Wall\"") - 1),
                walls),
       "field \"Wall\" at /Wall: an array of 5000 entries, more than the 4096 allowed"},
      {"template not a name", replaced("\"Diamonds1\"", "1"),
       "field \"diamond\" at /diamond/0: expected a string, found a number 1"},
      {"name not a string", replaced("\"LevelName\": \"Level 1\"", "\"LevelName\": {}"),
       "field \"LevelName\" at /LevelName: expected a string, found an object of 0 members"},
      {"not an object", "[]", "Level 1.json: expected an object at the top, found an array of 0"},
      {"placed object not an object", replaced("\"letter\": []", "\"letter\": [], \"Objects\": [\"Bin\"]"),
       "field \"Objects\" at /Objects/0: expected an object with a name and a position, found a string \"Bin\""},
      {"placed object without a position",
       replaced("\"letter\": []", "\"letter\": [], \"Objects\": [{\"name\": \"Bin\"}]"),
       "field \"Objects\" at /Objects/0: an object without a position"},
      {"path point not a vector",
       replaced("\"letter\": []",
                "\"letter\": [], \"Objects\": [{\"name\": \"W\", \"position\": [0, 0, 0], \"path\": [[1, 2]]}]"),
       "field \"Objects\" at /Objects/0/path/0: expected [x, y, z], found an array of 2"},
      {"empty file", "", "Level 1.json:1:1: syntax error while parsing value - unexpected end of input"},
  };
  // One reader serves the whole loop while the file under it changes, so a load has to read the
  // file afresh; text kept from an earlier case would give the wrong error.
  const engine::data::Records records(root);
  const auto catalogue = shippedTemplates();
  for (const Case& c : cases) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // load below opens it.
    std::ofstream(root / "NewLevels" / "Level 1.json", std::ios::binary | std::ios::trunc) << c.text;
    const game::LevelDataResult loaded = loadLevelData(records, catalogue, game::levelRecordPath(1));
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_NE(loaded.error.find(c.fragment), std::string::npos) << c.name << ": " << loaded.error;
    EXPECT_NE(loaded.error.find((root / "NewLevels" / "Level 1.json").string()), std::string::npos) << c.name;
    // Holds even for the ten-million-letter word and the 75000 brackets: a message must not quote
    // the offending input in full.
    EXPECT_LE(loaded.error.size(), 600u) << c.name;
  }
  // Bounds are inclusive: the largest record the reader takes.
  std::string largest = replaced(words1, words(100, std::string(32, 'A')));
  std::ofstream(root / "NewLevels" / "Level 1.json", std::ios::binary | std::ios::trunc) << largest;
  const game::LevelDataResult loaded = loadLevelData(records, catalogue, game::levelRecordPath(1));
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(loaded.value->Words.size(), 100u);
  fs::remove_all(root);
}

TEST_F(FixtureRecords, PlacedObjectsComeWithTheirTemplatesPositionsAndPathsAndAnUnknownOneIsLeftOut) {
  engine::debug::Capture log;
  auto loaded = loadLevelData(records_, catalogue_, "NewLevels/Placed");
  ASSERT_TRUE(loaded) << loaded.error;
  const auto& objects = loaded.value->Objects;
  // The unknown third object still has its entry, with its name kept and a null original. Code
  // that walks this list must expect the null.
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].original, catalogue_.find("Bin"));
  EXPECT_EQ(objects[0].position, engine::Vec3(1.5f, 0.0f, -40.0f));
  EXPECT_TRUE(objects[0].path.empty());
  EXPECT_EQ(objects[1].original, catalogue_.find("Walker"));
  EXPECT_EQ(objects[1].path, (std::vector<engine::Vec3>{{-2, 0, -50}, {2, 0, -50}}));
  EXPECT_EQ(objects[2].name, "Unicorn");
  EXPECT_EQ(objects[2].original, nullptr);
  // Exactly one line, so the two objects with known templates add nothing to the log.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(
      log.lines()[0].text.find("/Objects/2 names the template \"Unicorn\", which is not registered; it is left out"),
      std::string::npos)
      << log.lines()[0].text;
}

TEST_F(FixtureRecords, UnknownTemplateIsLoggedAndLeavesItsEntryEmpty) {
  engine::debug::Capture log;
  auto loaded = loadLevelData(records_, catalogue_, "NewLevels/MissingTemplate");
  ASSERT_TRUE(loaded) << loaded.error;
  const LevelData& level = *loaded.value;
  ASSERT_EQ(level.diamond.size(), 2u);
  // Compares pointers: the record shares the catalogue's own template and does not hold a copy of
  // it.
  EXPECT_EQ(level.diamond[0], catalogue_.find("Diamonds1"));
  EXPECT_EQ(level.diamond[1], nullptr);
  ASSERT_EQ(level.Wall.size(), 3u);
  EXPECT_EQ(level.Wall[0], catalogue_.find("Wall6"));
  // The gap stays in the middle of the list. Dropping it would move "Wall10" to index 1, and
  // positions in the list would no longer agree with the JSON pointers in the log.
  EXPECT_EQ(level.Wall[1], nullptr);
  EXPECT_EQ(level.Wall[2], catalogue_.find("Wall10"));
  EXPECT_TRUE(
      log.contains("field \"diamond\" at /diamond/1 names the template \"Diamonds9\", which is not registered"));
  EXPECT_TRUE(log.contains("field \"Wall\" at /Wall/1 names the template \"Wall99\""));
}

TEST_F(FixtureRecords, OneWordRecordNeedsNoGateAndKeepsEveryField) {
  auto loaded = loadLevelData(records_, catalogue_, "NewLevels/One Word");
  ASSERT_TRUE(loaded) << loaded.error;
  const LevelData& level = *loaded.value;
  EXPECT_EQ(level.LevelName, "Tek");
  EXPECT_EQ(level.Words, (std::vector<std::string>{"KİTAP"}));
  // One position for each of the five letters of the word, although its text is six bytes long.
  ASSERT_EQ(level.wordPos.size(), 5u);
  EXPECT_EQ(level.wordPos[4], engine::Vec3(2.25f, 0.5f, -16.0f));
  // One word has no neighbour to be parted from, so an empty gate list is valid here.
  EXPECT_TRUE(level.BigDoorPos.empty());
  EXPECT_EQ(level.diamond, (std::vector<engine::ObjectPtr>{catalogue_.find("Diamonds2")}));
  EXPECT_EQ(level.Wall, (std::vector<engine::ObjectPtr>{catalogue_.find("Wall13")}));
  EXPECT_EQ(level.letter, (std::vector<std::string>{"K", "İ", "T"}));
}

}  // namespace
