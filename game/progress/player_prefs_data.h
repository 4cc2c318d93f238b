#pragma once
// The behaviour that holds the key strings of everything the game stores (from
// store_keys.h), and the store operations that game code uses with them.
//
// Readers and writers take the key from the matching field of
// PlayerPrefsData::instante and never spell a key themselves. The strings are
// binding: an installation that has played must keep reading its progress.
//
// List-valued keys hold a compact JSON holder record, {"list":[3,1]}. A
// stored list that cannot be read as one (not JSON, another shape, numbers
// that are not 32-bit integers, more than 64 KiB or nested deeper than the
// holder) reads as the reader's fallback with an error in the log; the
// stored text is left as it is until the next write.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "game/progress/store_keys.h"

namespace engine::store {
class Batch;
class KeyValueStore;
}  // namespace engine::store

namespace game {

class PlayerPrefsData : public engine::Cloneable<PlayerPrefsData, engine::Behaviour> {
 public:
  // The live instance: set when the engine creates it, cleared when it is
  // destroyed (if no later instance has taken its place).
  inline static engine::LiveInstance<PlayerPrefsData> instante;

  std::string _TotalDiamond = keys::TotalDiamond;
  std::string _LevelIndex = keys::LevelIndex;
  std::string _LevelCount = keys::LevelCount;
  std::string _KeyCount = keys::KeyCount;
  std::string _SkateboardIndex = keys::SkateboardIndex;
  std::string _SkateBoardValue = keys::SkateBoardValue;
  std::string _ShopSkateBoard = keys::ShopSkateBoard;
  std::string _ShopBagIndex = keys::ShopBagIndex;
  std::string _BagIndex = keys::BagIndex;
  std::string _AdsCount = keys::AdsCount;
  std::string _Sound = keys::Sound;
  std::string _Music = keys::Music;
  std::string _Vibrate = keys::Vibrate;
  std::string _ShopGift = keys::ShopGift;

  void onCreated() override;
  void onDestroy() override;

  // The store of the running runtime (its engine::store::KeyValueStore
  // service); MissingReference when there is none.
  static engine::store::KeyValueStore& store();

  static int readInt(std::string_view key, int fallback = 0);
  static void writeInt(std::string_view key, int value);
  // Values that change together: all of them are stored, or none.
  static void write(const engine::store::Batch& batch);
  // A new list with the stored integers in order, or the fallback.
  static std::vector<int> readList(std::string_view key, std::vector<int> fallback);
  // Replaces the stored list.
  static void writeList(std::string_view key, const std::vector<int>& list);

  // The stored text of a list, and its reading (nullopt when it is not a list
  // record; `why` then says what is wrong).
  static std::string encodeList(const std::vector<int>& list);
  static std::optional<std::vector<int>> decodeList(std::string_view text, std::string* why = nullptr);
};

}  // namespace game
