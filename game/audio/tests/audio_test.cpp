/*
 * Runs the sound manager inside a small real scene and checks the two channels, the three
 * switches, the panel and the pitch rule, then the vibration service by itself. Each manager test
 * prepares the store and the camera choice, calls open() to build the scene and run one frame, and
 * then acts through the live instance. Results are read from three places: the audio sources, the
 * button images and the key-value store that the fixture shares with the runtime. Stored flags
 * count 1 as off, while the vibration switch counts 1 as allowed, so the two run opposite ways.
 */
#include "game/audio/audio.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/audio/sounds.h"
#include "game/audio/vibration.h"
#include "game/progress/player_prefs_data.h"

using engine::AudioSource;
using engine::Sprite;
using engine::store::KeyValueStore;
using game::Audio;
using game::Vibration;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A gameplay-like scene: the key strings, a main camera with the music
// channel, and the sound manager with its channel, slots, switches and panel.
class AudioTest : public testing::Test {
 protected:
  // The switch is a process-wide static, so it is put back around each test to keep one test's
  // value from reaching the next.
  void SetUp() override { Vibration::valuee = 0; }
  void TearDown() override { Vibration::valuee = 0; }

  // Builds and opens the scene, then runs its first frame.
  void open() {
    // The runtime gets the store as it is now, so a test that replaces store_ must do so before
    // open().
    runtime_.provide<KeyValueStore>(store_);
    // The builder reads withCamera_ when the scene is built, so that too has to be set before
    // open().
    runtime_.registerScene("School", [this](engine::Scene& s) {
      s.createObject("Prefs").addComponent<game::PlayerPrefsData>();
      if (withCamera_) {
        engine::SceneObject& camera = s.createObject("Main Camera", "MainCamera");
        camera.addComponent<engine::Camera>();
        camera.addComponent<AudioSource>();
      }
      engine::SceneObject& manager = s.createObject("SoundManager");
      manager.addComponent<AudioSource>();
      Audio& audio = manager.addComponent<Audio>();
      audio.Sounds = game::makeSlotClips();
      audio.SoundOnImg = Sprite("sound-on");
      audio.SoundOffImg = Sprite("sound-off");
      audio.MusicOn = Sprite("music-on");
      audio.MusicOff = Sprite("music-off");
      audio.VibrateOn = Sprite("vibrate-on");
      audio.VibrateOff = Sprite("vibrate-off");
      engine::SceneObject& canvas = s.createObject("Canvas");
      canvas.addComponent<engine::Canvas>();
      engine::SceneObject& panel = s.createObject("SoundPanel", "Untagged", &canvas);
      // Binds by operation name, so a press runs the same named operation the scene data would
      // use.
      auto button = [&](const char* name, const char* operation) {
        engine::SceneObject& b = s.createObject(name, "Untagged", &panel);
        b.addComponent<engine::UiImage>();
        engine::Button& button = b.addComponent<engine::Button>();
        button.bind(audio, operation);
        return engine::Ref<engine::Button>(button);
      };
      audio.Sound = button("Sound", "SoundOff");
      audio.Musicc = button("Music", "MusicOffFunc");
      audio.Vibrate = button("Vibrate", "VibrateClose");
      audio.SoundPanel = panel;
      // The panel starts hidden with the three buttons under it, which is why press() has to show
      // it first.
      panel.setActive(false);
    });
    ASSERT_TRUE(runtime_.loadScene("School"));
    // This frame runs the manager's first-frame step, which takes the channels and applies the
    // stored flags; before it both channel references are empty.
    runtime_.frame(kFrame);
    ASSERT_NE(Audio::instante, nullptr);
  }

  Audio& audio() { return *Audio::instante; }
  AudioSource& effects() { return *audio().audioSource; }
  AudioSource& music() { return *audio().Music; }
  std::string shown(const engine::Ref<engine::Button>& button) {
    return button->object().getComponent<engine::UiImage>()->sprite.name;
  }
  // Presses a switch as the player would; the panel is shown for it.
  void press(const engine::Ref<engine::Button>& button) {
    engine::SceneObject& panel = *audio().SoundPanel;
    const bool shownBefore = panel.activeSelf();
    panel.setActive(true);
    // Expects the click to be accepted, so a press that reaches no operation fails here and not in
    // a later check.
    EXPECT_TRUE(button->click());
    panel.setActive(shownBefore);
  }
  std::optional<int> stored(const char* key) { return store_->getInt(key); }

  // Kept by the fixture as well as the runtime, so tests can seed flags and read back what the
  // manager wrote.
  std::shared_ptr<KeyValueStore> store_ = engine::store::makeMemoryStore();
  engine::Runtime runtime_;
  bool withCamera_ = true;
};

TEST_F(AudioTest, ChannelsAreTakenOnTheFirstFrame) {
  open();
  EXPECT_EQ(audio().audioSource.get(), audio().object().getComponent<AudioSource>());
  EXPECT_EQ(audio().Music.get(), engine::Camera::main(runtime_)->object().getComponent<AudioSource>());
}

TEST_F(AudioTest, RisingPitchClimbsAndAnyPlainPlayResetsIt) {
  open();
  struct Play {
    int index;
    bool pich;
    float pitch;
  };
  // The plain play of slot 2 drops the pitch from 1.15 to 1, and the next rising play gives 1.05.
  // Slot 1 then goes on to 1.10, because the pitch belongs to the channel and not to the slot.
  const Play plays[] = {{0, true, 1.05f}, {0, true, 1.10f}, {0, true, 1.15f},
                        {2, false, 1.0f}, {0, true, 1.05f}, {1, true, 1.10f}};
  for (const Play& p : plays) {
    runtime_.frame(kFrame);  // the previous sound is part-way through
    audio().SoundPlay(p.index, p.pich);
    EXPECT_NEAR(effects().pitch(), p.pitch, 1e-5f) << "slot " << p.index;
    EXPECT_EQ(effects().playingClip(), audio().Sounds[p.index].get());
    EXPECT_TRUE(effects().isPlaying());
    EXPECT_EQ(effects().time(), 0.0);  // from the start, cutting the last one off
  }
}

// After 16 plays the pitch is 1 + 16 * 0.05 = 1.8, still within the limit, so the 17th raises it
// to 1.85. The 18th finds it above 1.8 and sets it back to 1, from where the climb begins again.
TEST_F(AudioTest, SeventeenRisingPlaysReachOnePointEightFiveAndTheEighteenthFallsBack) {
  open();
  for (int i = 1; i <= 17; ++i) {
    audio().SoundPlay(1, true);
    EXPECT_NEAR(effects().pitch(), 1.0f + 0.05f * i, 1e-4f) << "play " << i;
  }
  audio().SoundPlay(1, true);
  EXPECT_EQ(effects().pitch(), 1.0f);
  audio().SoundPlay(1, true);
  EXPECT_NEAR(effects().pitch(), 1.05f, 1e-5f);
}

TEST_F(AudioTest, SlotOutsideTheListIsCheckedAndLeavesTheChannelAlone) {
  open();
  audio().SoundPlay(0, true);
  // Covers one below the first slot, the first index past the last, and one far outside.
  for (int index : {-1, game::kSoundSlotCount, 1000}) {
    EXPECT_THROW(audio().SoundPlay(index, false), engine::IndexOutOfRange) << index;
    // A plain play would have set the pitch to 1, so 1.05 shows that the index is checked before
    // the pitch is touched.
    EXPECT_NEAR(effects().pitch(), 1.05f, 1e-5f);
  }
}

TEST_F(AudioTest, StoredFlagsAreAppliedOnTheFirstFrameAndAbsentOrZeroMeansOn) {
  struct Case {
    std::optional<int> flag;
    bool off;
  };
  // The value 7 shows that a flag other than 1 can also mean off; only absent and 0 are expected
  // to be on.
  for (const Case& c : {Case{std::nullopt, false}, Case{0, false}, Case{1, true}, Case{7, true}}) {
    SCOPED_TRACE(c.flag ? std::to_string(*c.flag) : "absent");
    // A fresh store for each case keeps the flags of the previous one from standing in for an
    // absent key.
    store_ = engine::store::makeMemoryStore();
    if (c.flag) {
      for (const char* key : {"Sound", "Music", "Vibrate"}) store_->setInt(key, *c.flag);
    }
    Vibration::valuee = c.off ? 1 : 0;  // so that the first frame has to set it
    open();
    EXPECT_EQ(effects().mute(), c.off);
    EXPECT_EQ(shown(audio().Sound), c.off ? "sound-off" : "sound-on");
    EXPECT_EQ(music().mute(), c.off);
    EXPECT_EQ(shown(audio().Musicc), c.off ? "music-off" : "music-on");
    EXPECT_EQ(Vibration::valuee, c.off ? 0 : 1);
    EXPECT_EQ(shown(audio().Vibrate), c.off ? "vibrate-off" : "vibrate-on");
    // Applying never writes.
    for (const char* key : {"Sound", "Music", "Vibrate"}) EXPECT_EQ(stored(key), c.flag) << key;
  }
}

TEST_F(AudioTest, SoundSwitchStoredOffStartsMutedAndAPressTurnsItOn) {
  // Written before open(), so that the first frame finds it.
  store_->setInt("Sound", 1);
  open();
  EXPECT_TRUE(effects().mute());
  EXPECT_EQ(shown(audio().Sound), "sound-off");

  // A muted channel still plays, and its pitch keeps following the rule.
  audio().SoundPlay(0, true);
  EXPECT_TRUE(effects().isPlaying());
  EXPECT_NEAR(effects().pitch(), 1.05f, 1e-5f);

  press(audio().Sound);
  EXPECT_FALSE(effects().mute());
  EXPECT_EQ(shown(audio().Sound), "sound-on");
  EXPECT_EQ(stored("Sound"), 0);

  press(audio().Sound);
  EXPECT_TRUE(effects().mute());
  EXPECT_EQ(shown(audio().Sound), "sound-off");
  EXPECT_EQ(stored("Sound"), 1);
}

TEST_F(AudioTest, MusicSwitchTogglesTheCameraSourceAndStoresEachPress) {
  open();
  press(audio().Musicc);
  EXPECT_TRUE(music().mute());
  // The effects channel must stay audible, since the two switches share no state.
  EXPECT_FALSE(effects().mute());
  EXPECT_EQ(shown(audio().Musicc), "music-off");
  EXPECT_EQ(stored("Music"), 1);

  press(audio().Musicc);
  EXPECT_FALSE(music().mute());
  EXPECT_EQ(shown(audio().Musicc), "music-on");
  EXPECT_EQ(stored("Music"), 0);
}

TEST_F(AudioTest, VibrationSwitchPressedTwiceFromOnEndsOnAndStoredZero) {
  open();
  // With no flag stored the first frame allows vibration, so the first press below turns it off
  // and stores 1.
  ASSERT_EQ(Vibration::valuee, 1);
  press(audio().Vibrate);
  EXPECT_EQ(Vibration::valuee, 0);
  EXPECT_EQ(shown(audio().Vibrate), "vibrate-off");
  EXPECT_EQ(stored("Vibrate"), 1);

  press(audio().Vibrate);
  EXPECT_EQ(Vibration::valuee, 1);
  EXPECT_EQ(shown(audio().Vibrate), "vibrate-on");
  EXPECT_EQ(stored("Vibrate"), 0);
}

TEST_F(AudioTest, PressesReadTheStoreAfreshRatherThanTheShownState) {
  open();
  // The manager still shows "on" here. Acting on that state would mute and store 1; reading the
  // stored 1 afresh turns the sound on and stores 0.
  store_->setInt("Sound", 1);  // changed behind the manager's back
  press(audio().Sound);
  EXPECT_FALSE(effects().mute());
  EXPECT_EQ(stored("Sound"), 0);
}

TEST_F(AudioTest, SettingsPanelToggles) {
  open();
  engine::SceneObject& panel = *audio().SoundPanel;
  ASSERT_FALSE(panel.activeSelf());
  // Calls the operation by name, as a bound button would, so a renamed or unregistered operation
  // fails the assertion.
  ASSERT_TRUE(audio().call("soundPanelActive"));
  EXPECT_TRUE(panel.activeSelf());
  ASSERT_TRUE(audio().call("soundPanelActive"));
  EXPECT_FALSE(panel.activeSelf());
}

TEST_F(AudioTest, WithoutAMainCameraTheFirstFrameIsLoggedAndStopsAtTheMusic) {
  withCamera_ = false;
  // The capture has to exist before open(), because the message is logged during the first frame.
  engine::debug::Capture log;
  open();
  EXPECT_TRUE(log.contains("no main camera"));
  EXPECT_FALSE(audio().Music);
  EXPECT_EQ(shown(audio().Sound), "sound-on");  // the effects step ran
  EXPECT_EQ(Vibration::valuee, 0);              // the vibration step did not
  // The manager still plays its slots.
  audio().SoundPlay(3, false);
  EXPECT_TRUE(effects().isPlaying());
}

// The instance is static and outlives the scene, so a stale pointer would remain if destroying the
// manager did not clear it.
TEST_F(AudioTest, InstanceIsClearedWithItsScene) {
  open();
  runtime_.registerScene("Empty", [](engine::Scene&) {});
  ASSERT_TRUE(runtime_.loadScene("Empty"));
  runtime_.frame(kFrame);
  EXPECT_EQ(Audio::instante, nullptr);
}

TEST(Vibration, PulsesOnlyWhileAllowed) {
  std::vector<int> pulses;
  // The device writes to a local vector by reference, so it must be replaced before this test
  // returns; setDevice({}) below does that.
  Vibration::setDevice([&](int ms) {
    pulses.push_back(ms);
    return true;
  });
  Vibration::valuee = 0;
  EXPECT_FALSE(Vibration::pulse());
  Vibration::valuee = 1;
  EXPECT_TRUE(Vibration::pulse());
  // One entry after two calls shows that the refused pulse never reached the device.
  EXPECT_EQ(pulses, (std::vector<int>{Vibration::kPulseMilliseconds}));
  EXPECT_EQ(Vibration::kPulseMilliseconds, 25);

  // The platform's own device: none on a build machine, and no harm done.
  Vibration::setDevice({});
  EXPECT_FALSE(Vibration::pulse());
  Vibration::valuee = 0;
}

}  // namespace
