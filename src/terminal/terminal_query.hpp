#pragma once
// Asking the terminal itself what it is, at start: its name and version (XTVERSION), its
// secondary device attributes, whether it takes direct colour (XTGETTCAP RGB and Tc), its
// cursor style (DECRQSS) and its cursor colour (OSC 12), closed by a primary device-attributes
// request, which every terminal answers. Over ssh TERM comes along but the emulators' variables
// stay behind; the terminal still says what it is. The answers only ever raise what TERM,
// terminfo and the environment say.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/environment.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {

struct TerminalAnswers {
  std::optional<std::string> version;         // XTVERSION: "XTerm(379)", "kitty(0.26.5)", "tmux 3.3a"
  std::optional<std::vector<int>> secondary;  // secondary device attributes: {41, 379, 0}
  std::optional<std::string> primary;         // primary device attributes' parameters: "64;1;2"
  std::vector<std::string> directColor;       // of RGB and Tc, those the terminal says it has
  std::optional<int> cursorStyle;             // DECSCUSR style 0–6, as the terminal reports it
  std::optional<std::string> cursorColor;     // OSC 12's colour, as the terminal names it: "rgb:0000/ffff/0000"
  bool operator==(const TerminalAnswers&) const = default;
};

// What the game sends: XTGETTCAP only where 24-bit colour is not known yet, DECRQSS of the
// cursor style only where the game may change the cursor's shape, OSC 12's query only where it
// may change the cursor's colour with OSC 12.
std::string terminalQuestion(bool askColor, bool askCursor, bool askCursorColor);

// Splits what the terminal sends while the question is open into its answers and the bytes of
// keys typed meanwhile, in order. Pure: bytes in, answers and key bytes out.
//
// A sequence that may be an answer (CSI, DCS or OSC, begun by Esc or by its 8-bit control, also
// as UTF-8) is read through its end, whatever the reads cut: a control byte inside it never
// acts (no Ctrl+C, no Ctrl+Z), one that grows too long is dropped through its end, and only a
// CSI that is no answer (a key) goes on to the keys. What is kept stays within a few kilobytes,
// whatever floods in.
class AnswerReader {
 public:
  // No answer is anywhere near this long; a sequence that grows beyond it is no answer.
  static constexpr std::size_t kMaxAnswerBytes = 256;
  // Keys typed during the question: far more than anyone types in its second; beyond, dropped.
  static constexpr std::size_t kMaxKeyBytes = 4096;

  void feed(std::string_view bytes);
  // The question is over: a sequence begun but not ended goes to the keys, where the key
  // decoder finishes it or drops it whole.
  void finish();
  // The primary device attributes came: every answer before them is in.
  bool answered() const { return answers_.primary.has_value(); }
  // Some answer has begun to come.
  bool answering() const { return answering_; }
  const TerminalAnswers& answers() const { return answers_; }
  std::string takeKeys();

 private:
  enum class State { Ground, C1Lead, Escape, Csi, Dcs, Osc };

  void byte(char c);
  void begin(State kind);
  void endCsi(char final);
  void endString();
  void controlString(std::string_view body);
  void key(std::string_view bytes);

  State state_ = State::Ground;
  std::string body_;             // the sequence's bytes after its introducer
  bool dropped_ = false;         // too long, or broken: dropped through its end
  // How a string ends besides ESC \ (and BEL for OSC): begun by an 8-bit control, by the
  // 8-bit ST; begun by one in UTF-8, by U+009C.
  bool raw8Bit_ = false;
  bool utf8Lead_ = false;
  bool stringEscape_ = false;    // in a string, the last byte was Esc
  unsigned char previous_ = 0;   // the string's last byte
  std::string keys_;
  TerminalAnswers answers_;
  bool answering_ = false;
};

// `profile` with what the answers tell: the colour mode raised where the terminal is known to
// draw the game's colours exactly (never lowered), the cursor's own style to put back.
void applyAnswers(const TerminalAnswers& answers, const Environment& env, TerminalProfile& profile);

// A terminal that says nothing is given this long; one that has begun to answer, up to
// kAnsweringBound in all, since the closing answer is sure to follow.
inline constexpr Duration kSilentBound = std::chrono::milliseconds(100);
inline constexpr Duration kAnsweringBound = std::chrono::milliseconds(1000);

// Asks, waits for the answers within the bounds, applies them to `profile`, and returns the
// bytes of the keys that came meanwhile, for the console to read first. The Linux console,
// whose colours are the VGA ones already, is not asked.
std::string askTerminal(Terminal& terminal, Clock& clock, const Environment& env, TerminalProfile& profile);

}  // namespace ruk
