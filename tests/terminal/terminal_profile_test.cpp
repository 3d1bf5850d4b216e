#include "terminal/terminal_profile.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/terminal_data.hpp"
#include "terminal/terminfo.hpp"

namespace ruk {
namespace {

using namespace std::literals;

using test::modeName;
using test::profileOf;

struct ModeCase {
  const char* what;
  Environment env;
  const char* entry;  // fixture of TERM's entry; null when the system has none
  ColorMode mode;
};

TEST(TerminalProfile, ColourModeFromTermItsEntryAndTheEnvironment) {
  using enum ColorMode;
  const ModeCase cases[] = {
      // The terminal says it outright.
      {"COLORTERM truecolor", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}, "xterm-256color", TrueColor},
      {"COLORTERM 24bit, no entry", {{"TERM", "xterm"}, {"COLORTERM", "24bit"}}, nullptr, TrueColor},
      {"COLORTERM of another meaning", {{"TERM", "xterm"}, {"COLORTERM", "yes"}}, "xterm", Ansi16},
      // The entry says it, as over ssh, which passes TERM alone.
      {"xterm-kitty: Tc", {{"TERM", "xterm-kitty"}}, "xterm-kitty", TrueColor},
      {"foot: Tc", {{"TERM", "foot"}}, "foot", TrueColor},
      {"xterm-direct: RGB and 2^24 colours", {{"TERM", "xterm-direct"}}, "xterm-direct", TrueColor},
      {"alacritty: 256 colours", {{"TERM", "alacritty"}}, "alacritty", Palette256},
      {"st: 256 colours", {{"TERM", "st-256color"}}, "st-256color", Palette256},
      {"rxvt-unicode: 256 colours", {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}},
       "rxvt-unicode-256color", Palette256},
      {"tmux-256color", {{"TERM", "tmux-256color"}}, "tmux-256color", Palette256},
      {"plain xterm over ssh: nothing says more", {{"TERM", "xterm"}}, "xterm", Ansi16},
      {"screen: 8 colours", {{"TERM", "screen"}}, "screen", Ansi16},
      {"no entry: the name alone", {{"TERM", "xterm-256color"}}, nullptr, Palette256},
      {"no entry, no TERM", {}, nullptr, Ansi16},
      // The emulator says it in a variable of its own.
      {"xterm 379", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}}, "xterm", TrueColor},
      {"an xterm before direct colour", {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(322)"}}, "xterm", Palette256},
      {"VTE 0.70", {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}}, "xterm-256color", TrueColor},
      {"VTE before 0.36", {{"TERM", "xterm"}, {"VTE_VERSION", "3405"}}, "xterm", Palette256},
      {"konsole", {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}}, "xterm-256color", TrueColor},
      {"kitty under another TERM", {{"TERM", "xterm"}, {"KITTY_WINDOW_ID", "1"}}, "xterm", TrueColor},
      {"alacritty", {{"TERM", "alacritty"}, {"ALACRITTY_WINDOW_ID", "2097159"}}, "alacritty", TrueColor},
      {"mlterm", {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}}, "mlterm", TrueColor},
      {"mlterm's entry alone: 8 colours", {{"TERM", "mlterm"}}, "mlterm", Ansi16},
      {"Windows Terminal", {{"TERM", "xterm-256color"}, {"WT_SESSION", "0c5e"}}, "xterm-256color", TrueColor},
      {"iTerm2", {{"TERM", "xterm"}, {"TERM_PROGRAM", "iTerm.app"}}, "xterm", TrueColor},
      {"Apple's Terminal", {{"TERM", "xterm"}, {"TERM_PROGRAM", "Apple_Terminal"}}, "xterm", Palette256},
      {"an empty marker says nothing", {{"TERM", "xterm"}, {"KITTY_WINDOW_ID", ""}}, "xterm", Ansi16},
      // A marker never says less than the entry.
      {"xterm-direct in an old xterm", {{"TERM", "xterm-direct"}, {"XTERM_VERSION", "XTerm(300)"}}, "xterm-direct",
       TrueColor},
      // Inside a multiplexer the emulator's variables tell of the terminal outside it.
      {"tmux in kitty", {{"TERM", "tmux-256color"}, {"KITTY_WINDOW_ID", "1"}, {"TERM_PROGRAM", "tmux"}}, "tmux-256color",
       Palette256},
      {"screen in xterm", {{"TERM", "screen"}, {"XTERM_VERSION", "XTerm(379)"}}, "screen", Ansi16},
      // tmux and screen also say so themselves, where TERM was set to an emulator's name.
      {"tmux as xterm-256color in kitty", {{"TERM", "xterm-256color"}, {"TMUX", "/tmp/tmux-0/default,812,0"},
       {"KITTY_WINDOW_ID", "1"}}, "xterm-256color", Palette256},
      {"screen as xterm in VTE", {{"TERM", "xterm"}, {"STY", "4021.pts-1.host"}, {"VTE_VERSION", "7006"}}, "xterm",
       Ansi16},
      // The Linux console's 16 colours are the VGA palette itself, whatever else is said.
      {"linux", {{"TERM", "linux"}}, "linux", Ansi16},
      {"linux with COLORTERM and markers", {{"TERM", "linux"}, {"COLORTERM", "truecolor"}, {"XTERM_VERSION", "XTerm(379)"}},
       "linux", Ansi16},
      {"linux-16color, no entry", {{"TERM", "linux-16color"}, {"VTE_VERSION", "7006"}}, nullptr, Ansi16},
  };
  for (const ModeCase& c : cases) {
    EXPECT_STREQ(modeName(profileOf(c.env, c.entry).colorMode), modeName(c.mode)) << c.what;
  }
}

TEST(TerminalProfile, BackColourEraseFromTheEntry) {
  EXPECT_TRUE(profileOf({{"TERM", "xterm-256color"}}, "xterm-256color").backColorErase);
  EXPECT_TRUE(profileOf({{"TERM", "linux"}}, "linux").backColorErase);
  EXPECT_FALSE(profileOf({{"TERM", "xterm-kitty"}}, "xterm-kitty").backColorErase);
  EXPECT_FALSE(profileOf({{"TERM", "screen"}}, "screen").backColorErase);
  EXPECT_FALSE(profileOf({{"TERM", "xterm-256color"}}, nullptr).backColorErase) << "unknown: assume not";
}

// Erases reach the black around the screen only where the terminal itself keeps their colour:
// not inside tmux or screen, whatever TERM says there.
TEST(TerminalProfile, ErasesAroundTheScreenOnlyOutsideAMultiplexer) {
  EXPECT_TRUE(profileOf({{"TERM", "xterm-256color"}}, "xterm-256color").erasesAroundScreen);
  EXPECT_FALSE(profileOf({{"TERM", "xterm-256color"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, "xterm-256color")
                   .erasesAroundScreen);
  EXPECT_FALSE(profileOf({{"TERM", "xterm-256color"}, {"STY", "1.pts-0.host"}}, "xterm-256color").erasesAroundScreen);
  EXPECT_FALSE(profileOf({{"TERM", "xterm-kitty"}}, "xterm-kitty").erasesAroundScreen) << "no back-colour erase";
}

struct CursorCase {
  const char* term;
  const char* entry;
  std::string underline, shapeReset, colorPrefix, colorSuffix, colorReset;
};

TEST(TerminalProfile, CursorSequencesPerTerminal) {
  const CursorCase cases[] = {
      // From the entries' Ss, Cs and Cr; Se only where it is DECSCUSR 0, the terminal's own
      // cursor (xterm's and tmux's entries say a steady block, which is not every player's).
      {"xterm", "xterm", "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      {"xterm-256color", "xterm-256color", "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      {"alacritty", "alacritty", "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      {"foot", "foot", "\x1b[3 q", "\x1b[ q", "\x1b]12;", "\x1b\\", "\x1b]112\x1b\\"},
      {"tmux-256color", "tmux-256color", "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      // A planted entry whose strings write the clipboard and the title: none is taken.
      {"ruk-hostile", "ruk-hostile", "", "", "", "", ""},
      // What the emulator was seen to do, in place of its entry.
      {"st-256color", "st-256color", "\x1b[3 q", "\x1b[2 q", "\x1b]12;", "\x07", "\x1b]104;256\x07"},
      {"rxvt-unicode-256color", "rxvt-unicode-256color", "\x1b[3 q", "\x1b[2 q", "\x1b]12;", "\x07", ""},
      {"xterm-kitty", "xterm-kitty", "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      {"xterm-kitty", nullptr, "\x1b[3 q", "\x1b[0 q", "\x1b]12;", "\x07", "\x1b]112\x07"},
      {"mlterm", "mlterm", "", "", "\x1b]5379;cursor_bg_color=", "\x07\x1b]5379;cursor_fg_color=#000000\x07",
       "\x1b]5379;cursor_bg_color=\x07\x1b]5379;cursor_fg_color=\x07"},
      // The Linux console's own cursor is already a VGA underline in the text's colour.
      {"linux", "linux", "", "", "", "", ""},
      {"screen", "screen", "", "", "", "", ""},
      {"vt100", nullptr, "", "", "", "", ""},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.entry ? "" : " without its entry"));
    const TerminalProfile p = profileOf({{"TERM", c.term}}, c.entry);
    EXPECT_EQ(p.cursorUnderline, c.underline);
    EXPECT_EQ(p.cursorShapeReset, c.shapeReset);
    EXPECT_EQ(p.cursorColorPrefix, c.colorPrefix);
    EXPECT_EQ(p.cursorColorSuffix, c.colorSuffix);
    EXPECT_EQ(p.cursorColorReset, c.colorReset);
  }
}

using KeyList = std::vector<std::pair<std::string, std::string>>;

TEST(TerminalProfile, KeysOfTheEntryThatTheDecoderDoesNotKnow) {
  // The emulators of the recorded table: every key their entries name is read already, and
  // st's and rxvt-unicode's clear-to-end-of-line keys keep their meaning (Shift+End, Ctrl+End).
  for (const char* term : {"xterm", "xterm-256color", "xterm-direct", "st-256color", "rxvt-unicode-256color",
                           "xterm-kitty", "alacritty", "foot", "linux", "screen", "tmux-256color", "mlterm"}) {
    EXPECT_EQ(profileOf({{"TERM", term}}, term).keys, KeyList{}) << term;
  }
  // Terminals outside it.
  EXPECT_EQ(profileOf({{"TERM", "ansi"}}, "ansi").keys, (KeyList{{"\x1b[L", "\0R"s}}));
  // VT52: arrows as Esc and a letter, F2 and F3 too; F1 (Esc P) starts a device control
  // string, which the decoder must go on skipping; Backspace as ^H is no sequence.
  EXPECT_EQ(profileOf({{"TERM", "vt52"}}, "vt52").keys,
            (KeyList{{"\x1b" "A", "\0H"s}, {"\x1b" "B", "\0P"s}, {"\x1b" "D", "\0K"s}, {"\x1b" "C", "\0M"s},
                     {"\x1bQ", "\0<"s}, {"\x1bR", "\0="s}}));
}

}  // namespace
}  // namespace ruk
