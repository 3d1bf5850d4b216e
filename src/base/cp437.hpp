#pragma once
// Code page 437: the screen glyph of every byte, and the way back from Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace ruk {

// The Unicode code point of the glyph that byte `b` shows on a text screen
// (0x00 a blank, 0x01–0x1F and 0x7F the screen glyphs, never control codes).
char32_t cp437ToUnicode(std::uint8_t b);
// The byte whose glyph is `cp`, if code page 437 has one.
std::optional<std::uint8_t> unicodeToCp437(char32_t cp);
// UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t cp);
// A code page 437 text as UTF-8, for tests and messages.
std::string cp437ToUtf8(std::string_view text);
// A UTF-8 text as code page 437 (for writing literals readably); unmappable characters become '?'.
std::string utf8ToCp437(std::string_view text);

}  // namespace ruk
