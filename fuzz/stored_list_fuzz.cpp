// Stored lists: any bytes as the text a list key holds, read by the game's
// list reader through the store. The reader gives the list or its fallback.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/progress/player_prefs_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::Runtime* runtime = [] {
    engine::debug::setEcho(false);
    auto* r = new engine::Runtime();
    r->provide<engine::store::KeyValueStore>(engine::store::makeMemoryStore());
    return r;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  runtime->get<engine::store::KeyValueStore>().setString(game::keys::ShopBagIndex, text);
  const std::vector<int> list = game::PlayerPrefsData::readList(game::keys::ShopBagIndex, {-1});
  // A list that reads back is what its own writer would store again.
  if (list != std::vector<int>{-1}) {
    const auto again = game::PlayerPrefsData::decodeList(game::PlayerPrefsData::encodeList(list));
    if (!again || *again != list) __builtin_trap();
  }
  return 0;
}
