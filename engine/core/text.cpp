#include "engine/core/text.h"

namespace engine {

std::vector<std::string> splitCharacters(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0)) length = 1;
    std::size_t end = i + 1;
    while (end < i + length && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    out.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::string cutText(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Back off continuation bytes so that no character is split; a run longer
  // than a character's is malformed anyway and cut where it is.
  for (std::size_t back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) {
    --end;
  }
  if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end = maxBytes;
  std::string out(text.substr(0, end));
  out += "... (";
  out += std::to_string(text.size() - end);
  out += " more bytes)";
  return out;
}

}  // namespace engine
