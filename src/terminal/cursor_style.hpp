#pragma once
// The cursor's look while a line is read: the sequences each terminal takes to change it and to
// put it back, and the bytes that put back, on every way out, only what the game changed.
//
// A terminfo entry can hold anything under a capability's name, and whatever is taken from it
// is sent; so a cursor string is taken only in the standard form of its capability (DECSCUSR,
// OSC 12 with one colour, OSC 112, ended by BEL or ST), and an entry's reset is taken only where
// it means the terminal's own default.

#include <optional>
#include <string>
#include <string_view>

namespace ruk {

class Terminfo;
struct TerminalProfile;

// The cursor strings of TERM's entry that have their standard form, then what the emulators
// known by TERM take where the entry says less or means something else.
void cursorFromEntry(const Terminfo& entry, TerminalProfile& profile);
void cursorFromEmulator(std::string_view term, TerminalProfile& profile);

// What the terminal answered of its cursor at start: the shape is changed only where it reported
// its style, which then puts it back; OSC 12's colour only where it named its colour, which
// then puts it back. Where it did not, the game leaves that part of the cursor as it finds it.
void cursorFromAnswers(std::optional<int> style, const std::optional<std::string>& color, TerminalProfile& profile);
// The game may change the cursor's colour with OSC 12, if the terminal names its colour.
bool asksCursorColor(const TerminalProfile& profile);

// DECSCUSR: "\x1b[" n " q", n a style 0–6 or nothing. The style, -1 for anything else.
int cursorShapeStyle(std::string_view sequence);

// What every way out sends whatever the game did: attributes reset and the cursor shown (the
// game hides it from the start).
inline constexpr std::string_view kBaseRestore = "\x1b[0m\x1b[?25h";

// Keeps track of what the terminal's cursor looks like and what the game has changed of it.
class CursorStyler {
 public:
  static constexpr int kOwnLook = -1;

  explicit CursorStyler(const TerminalProfile& profile);

  // The bytes that give the cursor an underline in VGA colour `color` (0–15) where the terminal
  // can draw one, or put back its own look (kOwnLook). Empty when it looks so already.
  std::string lookFor(int color);
  // The terminal's cursor may have been put back meanwhile (a resume): the next look is sent
  // again.
  void forget() { look_ = kUnknown; }
  // Attributes reset, the cursor's shape and colour put back where the game changed them, the
  // cursor shown.
  std::string restore() const;

 private:
  static constexpr int kUnknown = -2;

  std::string underline_, shapeReset_, colorPrefix_, colorSuffix_, colorReset_;
  int look_ = kOwnLook;
  bool shapeChanged_ = false;  // the terminal may show the game's shape: a way out puts it back
  bool colorChanged_ = false;
};

}  // namespace ruk
