#include "base/cp437.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace ruk {

namespace {

// Unicode to byte, sorted by code point. Bytes 0x00 and 0xFF show blanks too, but a typed
// space is 0x20 and a typed no-break space stays 0xFF.
std::array<std::pair<char32_t, std::uint8_t>, 255> buildReverse() {
  std::array<std::pair<char32_t, std::uint8_t>, 255> table{};
  for (int b = 1; b < 256; ++b) table[b - 1] = {kCp437Glyphs[b], static_cast<std::uint8_t>(b)};
  std::sort(table.begin(), table.end());
  return table;
}

const auto kReverse = buildReverse();

}  // namespace

char32_t cp437ToUnicode(std::uint8_t b) { return kCp437Glyphs[b]; }

std::optional<std::uint8_t> unicodeToCp437(char32_t cp) {
  // Plain ASCII maps to itself; only the control range has other glyphs.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<std::uint8_t>(cp);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), std::pair<char32_t, std::uint8_t>{cp, 0});
  if (it != kReverse.end() && it->first == cp) return it->second;
  return std::nullopt;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char b : text) appendUtf8(out, kCp437Glyphs[b]);
  return out;
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    char32_t cp = len == 1 ? b : (b & (0x7F >> len));
    for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    // Literals keep their control bytes as they are.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    auto mapped = unicodeToCp437(cp);
    out += static_cast<char>(mapped ? *mapped : '?');
  }
  return out;
}

}  // namespace ruk
