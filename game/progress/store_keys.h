#pragma once
// The key strings of everything the game stores, said once. They are binding:
// an installation that has played must keep reading its progress, so a
// misspelling stays as it is ("TotalDiamon", "FillAmound"). PlayerPrefsData's
// fields take their values from here.
namespace game::keys {

inline constexpr const char* TotalDiamond = "TotalDiamon";       // diamonds owned
inline constexpr const char* LevelIndex = "LevelIndex";          // levels completed so far
inline constexpr const char* LevelCount = "LevelCount";          // the number of the level being played, from 1
inline constexpr const char* KeyCount = "Key";                   // keys held
inline constexpr const char* SkateboardIndex = "SkateBoard";     // position of the worn skateboard
inline constexpr const char* SkateBoardValue = "FillAmound";     // never read or written
inline constexpr const char* ShopSkateBoard = "ShopSkateBoard";  // owned skateboards, a list
inline constexpr const char* ShopBagIndex = "ShopBagIndex";      // owned bags, a list
inline constexpr const char* BagIndex = "BagIndex";              // position of the worn bag
inline constexpr const char* AdsCount = "Ads";                   // never written
inline constexpr const char* Sound = "Sound";                    // 1: sound effects off
inline constexpr const char* Music = "Music";                    // 1: music off
inline constexpr const char* Vibrate = "Vibrate";                // 1: vibration off
inline constexpr const char* ShopGift = "ShopGift";  // the shop's gifts taken: the last level milestone paid

// The game's own addition (no earlier installation wrote it): whether the
// player lets the game report how it is played. 1 yes, 0 no; absent while the
// player has not been asked.
inline constexpr const char* ReportingConsent = "ReportingConsent";

}  // namespace game::keys
