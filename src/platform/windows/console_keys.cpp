#include "platform/windows/console_keys.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/cp437.hpp"

namespace ruk {

namespace {

using namespace console_key;

// xterm's modifier parameter is 1 + these bits.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr char16_t kCtrlZ = 0x1A;
// "Esc [ n ~" numbers of F5–F12.
constexpr std::array<int, 8> kFunctionKeyNumbers = {15, 17, 18, 19, 20, 21, 23, 24};

int modifierBits(std::uint32_t keys) {
  int bits = 0;
  if (keys & kShift) bits |= kShiftBit;
  if (keys & (kLeftAlt | kRightAlt)) bits |= kAltBit;
  if (keys & (kLeftCtrl | kRightCtrl)) bits |= kCtrlBit;
  return bits;
}

// "Esc [ X" (or "Esc O X"), with modifiers "Esc [ 1 ; m X".
std::string letterSequence(char letter, int mods, bool ss3) {
  if (mods != 0) return "\x1b[1;" + std::to_string(mods + 1) + letter;
  return std::string(ss3 ? "\x1bO" : "\x1b[") + letter;
}

// "Esc [ n ~", with modifiers "Esc [ n ; m ~".
std::string numberedSequence(int n, int mods) {
  std::string seq = "\x1b[" + std::to_string(n);
  if (mods != 0) seq += ";" + std::to_string(mods + 1);
  return seq + "~";
}

std::optional<std::string> extendedKey(std::uint16_t vk, int mods) {
  switch (vk) {
    case kUp: return letterSequence('A', mods, false);
    case kDown: return letterSequence('B', mods, false);
    case kRight: return letterSequence('C', mods, false);
    case kLeft: return letterSequence('D', mods, false);
    case kHome: return letterSequence('H', mods, false);
    case kEnd: return letterSequence('F', mods, false);
    case kInsert: return numberedSequence(2, mods);
    case kDelete: return numberedSequence(3, mods);
    case kPrior: return numberedSequence(5, mods);
    case kNext: return numberedSequence(6, mods);
    default: break;
  }
  if (vk < kF1 || vk > kF12) return std::nullopt;
  const int n = vk - kF1 + 1;
  if (n <= 4) return letterSequence(static_cast<char>('P' + n - 1), mods, true);
  return numberedSequence(kFunctionKeyNumbers[static_cast<std::size_t>(n - 5)], mods);
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void ConsoleKeyReader::add(const ConsoleKeyEvent& event, std::string& out) {
  if (!event.keyDown) {
    // Alt and a number on the keypad type their character as Alt is let go.
    if (event.virtualKey == kMenu && event.character != 0) addCharacter(event.character, out);
    return;
  }
  const int mods = modifierBits(event.controlKeys);
  std::string bytes;
  if (event.virtualKey == kEscape) {
    bytes = kUnambiguousEsc;  // wine gives Esc no character
  } else if (std::optional<std::string> seq = extendedKey(event.virtualKey, mods)) {
    bytes = std::move(*seq);
  } else if (event.virtualKey == kTab && (mods & kShiftBit)) {
    bytes = "\x1b[Z";
  } else if (event.character != 0) {
    const bool altGr = (mods & kAltBit) && (mods & kCtrlBit);
    // Alt with a key types nothing in the game, as in a terminal; AltGr's characters are the
    // keyboard layout's own (@, {, ...).
    if ((mods & kAltBit) && !altGr) return;
    // Ctrl+Z stops a program only where there is job control to take the terminal back.
    if (event.character == kCtrlZ) return;
    if (isHighSurrogate(event.character) || isLowSurrogate(event.character)) {
      addCharacter(event.character, out);
      return;
    }
    addCharacter(event.character, bytes);
  }
  for (int i = 0; i < std::max<int>(event.repeatCount, 1); ++i) out += bytes;
}

void ConsoleKeyReader::addCharacter(char16_t unit, std::string& out) {
  if (isHighSurrogate(unit)) {
    highSurrogate_ = unit;
    return;
  }
  char32_t cp = unit;
  if (isLowSurrogate(unit)) {
    if (highSurrogate_ == 0) return;  // half a character
    cp = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
  }
  highSurrogate_ = 0;
  appendUtf8(out, cp);
}

}  // namespace ruk
