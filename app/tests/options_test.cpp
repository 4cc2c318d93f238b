/*
 * Passes argument lists to parseOptions and checks one of two outcomes: ok() with the parsed
 * options, or an error text that names the problem. The lists hold no program name; what is passed
 * starts with the first option. Accepted lines are read back field by field, while refused ones
 * are matched against a fragment of their message. The tests share no state, so they can run in
 * any order. The default data folder is checked at the end from paths passed in as arguments,
 * without touching the environment.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace {

using app::parseOptions;

TEST(Options, HeadlessRunLine) {
  // Both ways of giving a value appear in one line: "--scene Shop" as two arguments and
  // "--assets=/srv/a" as one. The seed is 2^32 - 1, the highest accepted; 4294967296 is refused in
  // BadCommandLinesNameTheProblem.
  auto p = parseOptions({"--headless", "--frames", "10", "--dt", "0.016666", "--seed", "4294967295", "--data", "/tmp/d",
                         "--scene", "Shop", "--assets=/srv/a"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.frames, 10u);
  EXPECT_FLOAT_EQ(p.options.dt, 0.016666f);
  EXPECT_EQ(p.options.seed, 4294967295u);
  EXPECT_EQ(p.options.data, std::filesystem::path("/tmp/d"));
  EXPECT_EQ(p.options.assets, std::filesystem::path("/srv/a"));
  EXPECT_EQ(p.options.scene, "Shop");
}

TEST(Options, DefaultsWithoutArguments) {
  auto p = parseOptions({});
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p.options.headless);
  // 600 frames of 1/60 s come to ten seconds of game time.
  EXPECT_EQ(p.options.frames, 600u);
  EXPECT_FLOAT_EQ(p.options.dt, 1.0f / 60.0f);
  EXPECT_EQ(p.options.seed, 1u);
  // The data folder is an optional, so "not given" is told by its being unset; the scene is a
  // plain string, where empty means the same.
  EXPECT_FALSE(p.options.data);
  EXPECT_TRUE(p.options.scene.empty());
}

TEST(Options, EqualsFormAndFlags) {
  // Zero is a valid frame count and a valid seed, though not a valid frame time. Asking for help
  // and version together is no conflict, and the other options are still parsed.
  auto p = parseOptions({"--frames=0", "--dt=0.25", "--seed=0", "--help", "--version"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.options.frames, 0u);
  EXPECT_FLOAT_EQ(p.options.dt, 0.25f);
  EXPECT_EQ(p.options.seed, 0u);
  EXPECT_TRUE(p.options.help);
  EXPECT_TRUE(p.options.version);
}

TEST(Options, FrameTimesFromTheShortestToTheEnginesLongest) {
  // Both ends of the range: 0.0041667 lies just above 1/240, and 0.3333333333 rounds to the same
  // float as 1/3. The nearest refused values tested are 0.004 and 0.34.
  for (const char* dt : {"0.0041667", "0.016666", "0.25", "0.333333", "0.3333333333"}) {
    auto p = parseOptions({"--dt", dt});
    ASSERT_TRUE(p.ok()) << dt << ": " << p.error;
    EXPECT_FLOAT_EQ(p.options.dt, std::stof(dt)) << dt;
  }
}

TEST(Options, AutoplayLine) {
  auto p = parseOptions({"--headless", "--autoplay", "--bot", "straight", "--levels", "3", "--report", "/tmp/r.jsonl",
                         "--level-seconds=0.5"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_TRUE(p.options.autoplay);
  EXPECT_EQ(p.options.bot, game::BotKind::Straight);
  EXPECT_EQ(p.options.levels, 3u);
  EXPECT_EQ(p.options.report, std::filesystem::path("/tmp/r.jsonl"));
  EXPECT_DOUBLE_EQ(p.options.levelSeconds, 0.5);

  // The switch alone gives the letters bot, one level and 600 seconds for a level; with no report
  // path the optional stays unset.
  auto d = parseOptions({"--autoplay"});
  ASSERT_TRUE(d.ok()) << d.error;
  EXPECT_EQ(d.options.bot, game::BotKind::Letters);
  EXPECT_EQ(d.options.levels, 1u);
  EXPECT_FALSE(d.options.report);
  EXPECT_DOUBLE_EQ(d.options.levelSeconds, 600.0);
}

TEST(Options, KeyPressesAtFrames) {
  // Presses keep the order they were written in and are not sorted by frame: left@0 comes last in
  // the list though its frame is the earliest. Frame 0 is accepted.
  auto p = parseOptions({"--keys", "escape@400,p@460,left@0"});
  ASSERT_TRUE(p.ok()) << p.error;
  ASSERT_EQ(p.options.keys.size(), 3u);
  EXPECT_EQ(p.options.keys[0].key, engine::Key::Escape);
  EXPECT_EQ(p.options.keys[0].frame, 400u);
  EXPECT_EQ(p.options.keys[1].key, engine::Key::P);
  EXPECT_EQ(p.options.keys[2].key, engine::Key::Left);
  EXPECT_EQ(p.options.keys[2].frame, 0u);
}

TEST(Options, ShopScriptLine) {
  using Kind = game::ShopAction::Kind;
  auto p =
      parseOptions({"--headless", "--shop=buy-skateboard,wear-skateboard:1,buy-bag,wear-bag:0,wear-bag,reward,exit"});
  ASSERT_TRUE(p.ok()) << p.error;
  const std::vector<game::ShopAction>& shop = p.options.shop;
  // Has to stop the test on a mismatch, because the loop below runs to shop.size() and indexes two
  // arrays of seven.
  ASSERT_EQ(shop.size(), 7u);
  const Kind kinds[] = {Kind::BuySkateboard, Kind::WearSkateboard, Kind::BuyBag, Kind::WearBag,
                        Kind::WearBag,       Kind::Reward,         Kind::Exit};
  // -1 stands for "no :N given", both for actions that take none and for a bare wear-bag. It has
  // to differ from 0, since wear-bag:0 names the first item owned.
  const int owned[] = {-1, 1, -1, 0, -1, -1, -1};
  for (std::size_t i = 0; i < shop.size(); ++i) {
    EXPECT_EQ(shop[i].kind, kinds[i]) << i;
    EXPECT_EQ(shop[i].owned, owned[i]) << i;
  }
  // The action's text is kept as written, with its :N.
  EXPECT_EQ(shop[1].text, "wear-skateboard:1");
}

TEST(Options, BadCommandLinesNameTheProblem) {
  // The fragment only has to occur somewhere in the error, so a short one pins the option and the
  // kind of problem and leaves the rest of the wording free. The args must not be empty, as the
  // failure message prints args[0].
  struct Case {
    std::vector<std::string> args;
    std::string fragment;
  };
  // Numbers must be used up whole and fit their type: "10x", " 0.1" and "+3" fail on stray
  // characters, 1e-400 is too small even for a double, and 1e300 is a valid double far above 1/3.
  // Later rows pair options that are valid alone but not together, or that lack the one they
  // depend on, such as --levels without --autoplay.
  const Case cases[] = {
      {{"--fly"}, "unknown option \"--fly\""},
      {{"headless"}, "unknown option \"headless\""},
      {{"-x"}, "unknown option"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames="}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames wants a whole number"},
      {{"--frames", "-1"}, "--frames wants a whole number"},
      {{"--frames", "10x"}, "--frames wants a whole number"},
      {{"--frames", "99999999999999999999999"}, "--frames wants a whole number"},
      {{"--dt", "0"}, "--dt wants a frame time"},
      {{"--dt", "-0.1"}, "--dt wants a frame time"},
      {{"--dt", "nan"}, "--dt wants a frame time"},
      {{"--dt", "inf"}, "--dt wants a frame time"},
      {{"--dt", "2"}, "--dt wants a frame time"},
      {{"--dt", "1"}, "--dt wants a frame time from 1/240 s (0.004167) to 1/3 s (0.333333), not \"1\""},
      {{"--dt", "0.34"}, "--dt wants a frame time"},
      {{"--dt", "0.004"}, "--dt wants a frame time"},
      {{"--dt", "1e-300"}, "--dt wants a frame time from 1/240 s"},
      {{"--dt", "1e-400"}, "--dt wants a frame time"},
      {{"--dt", "1e300"}, "--dt wants a frame time"},
      {{"--dt", "-0"}, "--dt wants a frame time"},
      {{"--dt", "0.1s"}, "--dt wants a frame time"},
      {{"--dt", " 0.1"}, "--dt wants a frame time"},
      {{"--seed", "4294967296"}, "--seed wants a whole number"},
      {{"--seed", "+3"}, "--seed wants a whole number"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--data"}, "--data needs a value"},
      {{"--scene", ""}, "--scene needs a value"},
      {{"--autoplay", "--bot", "zigzag"}, "--bot wants letters, straight or half"},
      {{"--autoplay", "--levels", "0"}, "--levels wants a whole number of levels from 1"},
      {{"--autoplay", "--levels", "two"}, "--levels wants a whole number"},
      {{"--autoplay", "--level-seconds", "0"}, "--level-seconds wants a number of seconds above 0"},
      {{"--autoplay", "--level-seconds", "inf"}, "--level-seconds wants"},
      {{"--autoplay", "--report"}, "--report needs a value"},
      {{"--keys", "escape@"}, "--keys wants KEY@FRAME presses"},
      {{"--keys", "esc@400"}, "not \"esc@400\""},
      {{"--keys", "p@400,"}, "not \"\""},
      {{"--shop", "buy-skateboard,fly"}, "--shop does not know the action \"fly\""},
      {{"--shop", "buy-skateboard,"}, "--shop does not know the action \"\""},
      {{"--shop", "buy-bag:2"}, "only a wear action takes :N"},
      {{"--shop", "wear-bag:6"}, "the N-th item owned (0 to 5)"},
      {{"--shop", "wear-bag:x"}, "only a wear action takes :N"},
      {{"--shop", "exit", "--autoplay"}, "--shop and --autoplay are runs of their own"},
      {{"--levels", "2"}, "--levels applies to the autoplay only"},
      {{"--bot", "letters", "--headless"}, "--bot applies to the autoplay only"},
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"--stats=1"}, "--stats takes no value"},
      {{"--screenshot", "a.png", "--headless"}, "--screenshot draws frames, which --headless does not"},
      {{"--headless", "--stats"}, "--stats draws frames, which --headless does not"},
      {{"--scene-hash", "--frames", "5"}, "--scene-hash applies to a --headless run only"},
      {{"--screenshot", "a.png", "--frames", "0"}, "--screenshot needs at least one frame"},
  };
  for (const auto& c : cases) {
    auto p = parseOptions(c.args);
    // Expectations rather than assertions, so one wrong row does not hide the rows after it.
    EXPECT_FALSE(p.ok()) << c.args[0];
    EXPECT_NE(p.error.find(c.fragment), std::string::npos) << "got: " << p.error;
  }
}

TEST(Options, WindowRunLine) {
  // The bot may play the frames of a screenshot.
  auto played = parseOptions({"--autoplay", "--screenshot", "/tmp/s.png", "--frames", "300"});
  EXPECT_TRUE(played.ok()) << played.error;
  EXPECT_TRUE(played.options.autoplay);
  auto p = parseOptions({"--screenshot", "/tmp/s.png", "--stats"});
  ASSERT_TRUE(p.ok()) << p.error;
  EXPECT_EQ(p.options.screenshot, std::filesystem::path("/tmp/s.png"));
  EXPECT_TRUE(p.options.stats);
  // A window runs until closed unless the frames are asked for.
  EXPECT_FALSE(p.options.framesGiven);
  // The frame count alone cannot show whether it was asked for, because it is 600 by default; the
  // flag records that the option was present.
  EXPECT_TRUE(parseOptions({"--frames=5"}).options.framesGiven);
}

TEST(Options, DefaultDataFolder) {
  EXPECT_EQ(app::defaultDataDir("/x/share", "/home/u"), std::filesystem::path("/x/share/skater"));
  // An empty first path counts as unset, so the folder falls back to .local/share under the home
  // path.
  EXPECT_EQ(app::defaultDataDir("", "/home/u"), std::filesystem::path("/home/u/.local/share/skater"));
  // A relative XDG_DATA_HOME is invalid and ignored.
  EXPECT_EQ(app::defaultDataDir("rel", "/home/u"), std::filesystem::path("/home/u/.local/share/skater"));
  // With neither path there is no folder to name, and the caller gets nullopt instead of a
  // relative path.
  EXPECT_EQ(app::defaultDataDir(nullptr, nullptr), std::nullopt);
}

}  // namespace
