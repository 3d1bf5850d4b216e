#pragma once
// The Windows console's key events as the bytes a terminal would send for the same keys, so the
// one key decoder reads them. Pure: the events come in as plain values, no Windows header.

#include <cstdint>
#include <string>

namespace ruk {

// What a console key event carries (KEY_EVENT_RECORD's fields).
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;  // UTF-16 unit, 0 when the key types none
  std::uint32_t controlKeys = 0;
};

// The console's numbers for the keys and modifier flags read here.
namespace console_key {
inline constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kMenu = 0x12, kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF12 = 0x7B;
inline constexpr std::uint32_t kRightAlt = 0x01, kLeftAlt = 0x02, kRightCtrl = 0x04, kLeftCtrl = 0x08;
inline constexpr std::uint32_t kShift = 0x10;
}  // namespace console_key

// The sequence that stands for Esc: a lone Esc byte would wait for the decoder's timeout to be
// told from the start of a sequence, but the console says plainly it was the key. The terminal
// profile names it as Esc.
inline constexpr const char* kUnambiguousEsc = "\x1b[27u";

class ConsoleKeyReader {
 public:
  // Appends the bytes of one event to `out`. A character outside the BMP comes as two events
  // (a surrogate pair); its bytes follow the second.
  void add(const ConsoleKeyEvent& event, std::string& out);

 private:
  void addCharacter(char16_t unit, std::string& out);

  char16_t highSurrogate_ = 0;
};

}  // namespace ruk
