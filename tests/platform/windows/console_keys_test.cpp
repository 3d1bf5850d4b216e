/*
 * Passes console key events through ConsoleKeyReader, which turns them into bytes, and then
 * through KeyDecoder, which turns those bytes into the keys the game sees. The table test checks
 * both stages together, one event at a time. The last test looks at the reader's bytes directly,
 * because there one character is spread over two events and the reader has to remember the first.
 */
#include "platform/windows/console_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"

namespace ruk {
namespace {

using namespace console_key;

constexpr std::uint32_t kAltGr = kRightAlt | kLeftCtrl;  // as Windows reports AltGr

struct KeyCase {
  const char* what;
  ConsoleKeyEvent event;
  std::vector<Key> keys;  // what the decoder makes of the bytes
};

// Takes a std::string so that a braced list such as {'\0', 'H'} keeps its leading zero byte; a
// plain literal would end there.
Key text(std::string t) { return {Key::Kind::Text, std::move(t)}; }
// The fields are key down, repeat count, key code, character and modifiers; a character of 0
// leaves only the key code to go by.
ConsoleKeyEvent vk(std::uint16_t key, std::uint32_t mods = 0) { return {true, 1, key, 0, mods}; }
ConsoleKeyEvent ch(char16_t c, std::uint32_t mods = 0, std::uint16_t key = 0) { return {true, 1, key, c, mods}; }

// An empty key list means the event must produce nothing. Typed characters are expected as code
// page 437 bytes, so ä becomes 0x84.
const KeyCase kCases[] = {
    {"Up", vk(kUp), {text({'\0', 'H'})}},
    {"Down", vk(kDown), {text({'\0', 'P'})}},
    {"Left", vk(kLeft), {text({'\0', 'K'})}},
    {"Right", vk(kRight), {text({'\0', 'M'})}},
    {"Home", vk(kHome), {text({'\0', 'G'})}},
    {"End", vk(kEnd), {text({'\0', 'O'})}},
    {"Insert", vk(kInsert), {text({'\0', 'R'})}},
    {"Delete", vk(kDelete), {text({'\0', 'S'})}},
    {"Ctrl+End", vk(kEnd, kRightCtrl), {text({'\0', 'u'})}},
    {"Page Down", vk(kNext), {text({'\0', 'Q'})}},
    {"F1", vk(kF1), {text({'\0', ';'})}},
    {"F12", vk(kF12), {text({'\0', '\x86'})}},
    {"Shift+Tab", ch(u'\t', kShift, kTab), {text({'\0', '\x0F'})}},
    {"Esc with no character (wine)", vk(kEscape), {text("\x1b")}},
    {"Esc with its character", ch(0x1B, 0, kEscape), {text("\x1b")}},
    {"Enter", ch(u'\r', 0, kReturn), {text("\r")}},
    {"Backspace", ch(0x08, 0, kBack), {text("\b")}},
    {"a", ch(u'a'), {text("a")}},
    {"ä", ch(u'\u00e4'), {text("\x84")}},
    {"ö", ch(u'\u00f6'), {text("\x94")}},
    {"Ä", ch(u'\u00c4', kShift), {text("\x8e")}},
    {"Ö", ch(u'\u00d6', kShift), {text("\x99")}},
    {"AltGr's @ on a German layout", ch(u'@', kAltGr), {text("@")}},
    {"Alt+a types nothing", ch(u'a', kLeftAlt), {}},
    {"Ctrl+C is the break", ch(0x03, kLeftCtrl), {{Key::Kind::Break, ""}}},
    {"Ctrl+Z: no job control", ch(0x1A, kLeftCtrl), {}},
    {"a character with no code page 437 byte", ch(u'\u20ac'), {{Key::Kind::Unmappable, ""}}},
    {"a key let go", {false, 1, 'A', u'a', 0}, {}},
    {"Alt let go after a number on the keypad", {false, 1, kMenu, u'\u00e9', 0}, {text("\x82")}},
    {"a held key's repeats", {true, 3, 'X', u'x', 0}, {text("x"), text("x"), text("x")}},
    {"Shift alone", vk(0x10, kShift), {}},
};

std::vector<Key> decode(const std::string& bytes) {
  KeyDecoder decoder;
  // Esc arrives as a sequence of its own, which the decoder maps back to 0x1b, so it need not wait
  // to see whether more bytes follow.
  decoder.addKeys({{kUnambiguousEsc, "\x1b"}});
  decoder.feed(bytes);
  EXPECT_FALSE(decoder.pending()) << "no key may wait for the lone-Esc timeout";
  std::vector<Key> keys;
  Key key;
  while (decoder.next(key)) keys.push_back(key);
  return keys;
}

TEST(ConsoleKeys, EachEventReadsAsThePCKeyItIs) {
  for (const KeyCase& c : kCases) {
    // A new reader for each case keeps a half character from leaking into the next.
    ConsoleKeyReader reader;
    std::string bytes;
    reader.add(c.event, bytes);
    EXPECT_EQ(decode(bytes), c.keys) << c.what;
  }
}

TEST(ConsoleKeys, ACharacterInTwoHalvesIsOneCharacter) {
  ConsoleKeyReader reader;
  std::string bytes;
  reader.add(ch(0xD83D), bytes);
  EXPECT_EQ(bytes, "");
  // 0xD83D and 0xDE00 join to U+1F600, which is these four bytes in UTF-8.
  reader.add(ch(0xDE00), bytes);
  EXPECT_EQ(bytes, "\xf0\x9f\x98\x80");
  // A lone second half is dropped, and the next character reads as itself.
  bytes.clear();
  reader.add(ch(0xDE00), bytes);
  reader.add(ch(u'b'), bytes);
  EXPECT_EQ(bytes, "b");
}

}  // namespace
}  // namespace ruk
