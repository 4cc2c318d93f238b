/*
 * Calls app::run and its helpers in-process and checks exit codes, captured text and what is left
 * on disk. The fixture gives each test an empty scratch folder and deletes it afterwards. Tests
 * that do a full run start from the fixture's headless options, and its string streams collect the
 * output.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/runtime.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("skater-run-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that died before TearDown may have left under the same test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  app::Options headless() const {
    app::Options o;
    o.headless = true;
    o.frames = 3;
    // Not created here, because the first test expects the run itself to make it.
    o.data = dir_ / "data";
    return o;
  }
  int run(const app::Options& o) { return app::run(o, dir_ / "bin" / "skater", out_, err_); }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(RunTest, RunsTheFirstSceneAndMakesTheDataFolder) {
  ASSERT_EQ(run(headless()), 0) << err_.str();
  EXPECT_NE(out_.str().find("scene \"First\""), std::string::npos);
  EXPECT_NE(out_.str().find("ran 3 frames"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir_ / "data"));
}

TEST_F(RunTest, UnusableDataFolderIsAClearFailure) {
  // A regular file in the parent's place makes creating the folder fail whatever the user's
  // permissions.
  std::ofstream(dir_ / "file") << "x";
  auto o = headless();
  o.data = dir_ / "file" / "data";
  EXPECT_EQ(run(o), 1);
  EXPECT_NE(err_.str().find("cannot use"), std::string::npos) << err_.str();
}

TEST_F(RunTest, MissingAssetsFolderIsAClearFailure) {
  auto o = headless();
  o.assets = dir_ / "nowhere";
  EXPECT_EQ(run(o), 1);
  EXPECT_NE(err_.str().find("assets folder"), std::string::npos) << err_.str();
}

TEST_F(RunTest, ServicesKeepProgressInTheDataFolder) {
  const fs::path assets = fs::path(SKATER_SOURCE_DIR) / "assets";
  {
    // This runtime's scope ends before the second one starts, so the 42 read back comes from the
    // saved progress.
    engine::Runtime runtime;
    app::provideServices(runtime, dir_, assets);
    ASSERT_NE(runtime.find<engine::data::TemplateCatalogue>(), nullptr);
    EXPECT_EQ(runtime.get<engine::data::Records>().root(), assets);
    runtime.get<engine::store::KeyValueStore>().setInt("TotalDiamon", 42);
  }
  EXPECT_TRUE(fs::exists(dir_ / "progress.sqlite"));
  engine::Runtime again;
  app::provideServices(again, dir_, assets);
  EXPECT_EQ(again.get<engine::store::KeyValueStore>().getInt("TotalDiamon", 0), 42);
}

TEST_F(RunTest, AssetsFolderChoice) {
  app::Options o;
  const fs::path exe = dir_ / "bin" / "skater";
  // Each step adds a stronger choice: the source tree, then bin/assets beside the executable, then
  // the explicit option.
  EXPECT_EQ(app::assetsDir(o, exe), fs::path(SKATER_SOURCE_DIR) / "assets");
  fs::create_directories(dir_ / "bin" / "assets");
  EXPECT_EQ(app::assetsDir(o, exe), dir_ / "bin" / "assets");
  o.assets = dir_ / "mine";
  EXPECT_EQ(app::assetsDir(o, exe), dir_ / "mine");
}

}  // namespace
