#pragma once
// Text helpers. Strings are UTF-8 throughout; a "character" of a word is one
// code point, kept as its own short UTF-8 string ("Ş" is two bytes, one letter).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The characters of a UTF-8 string, in order. A malformed byte counts as one
// character of its own, so nothing is lost.
std::vector<std::string> splitCharacters(std::string_view text);

// The text as it is when it has at most `maxBytes` bytes; otherwise its
// first bytes up to a character boundary within `maxBytes`, followed by
// "... (N more bytes)". For messages that quote text from outside.
std::string cutText(std::string_view text, std::size_t maxBytes);

}  // namespace engine
