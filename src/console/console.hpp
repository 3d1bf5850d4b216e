#pragma once
// The text console every scene draws through: the screen model, keys, rests, the timer and
// random numbers, over a Terminal and a Clock.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/failure.hpp"
#include "console/random.hpp"
#include "render/renderer.hpp"
#include "render/screen_placement.hpp"
#include "screen/screen.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {

// A "pN" rest: u = ⌊800/N⌋, u + ⌊u/2⌋ ticks of 1/582.6 s.
int pauseTicks(int n);
Duration pauseDuration(int n);

// The rest that pause takes, "pN", with N checked when the program is built.
class Rest {
 public:
  consteval explicit Rest(int n) : n_(n) {
    if (n < 1) noSuchRest();
  }
  constexpr int n() const { return n_; }

  static const Rest p20;  // 0.103 s: paces every animated loop
  static const Rest p30;  // 0.067 s

 private:
  static void noSuchRest() {}  // not constexpr: a rest below p1 fails the build here
  int n_;
};
inline constexpr Rest Rest::p20{20};
inline constexpr Rest Rest::p30{30};
// Time of day as the console's timer shows it: seconds since midnight to hundredths, moving on
// in whole ticks of 65536/1193180 s.
float timerFromSeconds(double secondsSinceMidnight);

class Console {
 public:
  static constexpr int kMaxLine = 255;
  static constexpr Duration kLoneEscTimeout = std::chrono::milliseconds(25);
  // Keys that may wait to be read: far more than a player types ahead or a pasted 255-character
  // name, and little memory whatever floods in.
  static constexpr std::size_t kTypeAheadKeys = 4096;
  // Blinking cells are shown, then hidden, for this long each, all in one phase: about the
  // pace of a VGA text screen.
  static constexpr Duration kBlinkPhase = std::chrono::milliseconds(500);

  Console(Terminal& terminal, Clock& clock, const TerminalProfile& profile);
  // A terminal known only by its colour mode, for tests.
  Console(Terminal& terminal, Clock& clock, ColorMode mode);

  void clearScreen() { screen_.clear(); }
  void setColor(int fg, std::optional<int> bg = std::nullopt) { screen_.setColor(fg, bg); }
  void locate(int row, std::optional<int> col = std::nullopt) { screen_.locate(row, col); }
  void put(std::string_view text) { screen_.put(text); }
  void putLine(std::string_view text) { screen_.putLine(text); }

  // Bytes that came from the terminal before the console took it (keys typed while the
  // terminal was asked what it is): read before anything else.
  void typedBefore(std::string bytes) { early_ += bytes; }

  // A key pressed by someone at the keyboard besides the terminal's player (the computer
  // opponent): it comes at `at` on the clock, as if typed.
  struct Press {
    Duration at;
    std::string key;
  };
  // The presses become keys, each at its time, read as the player's are. Until the last of them
  // has been read, the player's keys are dropped, those typed ahead too, all but those in
  // `playerMay`. While the screen does not fit the window the presses wait, as the player does.
  void press(std::vector<Press> presses, std::vector<std::string> playerMay = {});
  // The presses not yet read are dropped; the player's keys count again.
  void stopPresses();

  // "" when no key waits; never blocks.
  std::string readKey();
  // Blocks until a key comes (what polling readKey with no delay would return).
  std::string waitKey();
  // A typed line with echo and editing; refused lines are asked again after "Redo from start".
  std::string readLine();
  // The rest "pN", such as Rest::p20.
  void pause(Rest rest);
  float timerSeconds();
  void randomize(double x) { random_.randomize(x); }
  float rnd() { return random_.rnd(); }

  // Sends what changed to the terminal; waits call it themselves.
  void present();
  // Presents, then waits until `deadline` (on the clock), input, or another wake (a resize, a
  // resume), whichever is first; input that comes is kept for readKey. True when input cut the
  // wait short.
  bool idleUntil(Duration deadline);
  // Takes the input that has come, without waiting, as every wait does: Ctrl+C and the signals
  // act at once, keys are kept for readKey. For work that runs long between waits.
  void takeInput() { pump(Duration::zero()); }
  Duration now() { return clock_.now(); }

  // The report of a program-ending failure, its wait for one key, and the program end.
  void reportFailure(const Failure& failure);
  // "*Break*" at the cursor and the report's closing steps.
  void reportBreak();
  // Program end: the last screen goes out and stays, the cursor shown below it.
  void finish();

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Random& random() { return random_; }
  Terminal& terminal() { return terminal_; }
  // Keys in the type-ahead, to show that it stays bounded.
  std::size_t waitingKeys() const { return typeAhead_.size(); }

 private:
  // Reads what the terminal has within `timeout` and decodes it; handles Break and Suspend.
  // True when bytes came.
  bool pump(std::optional<Duration> timeout);
  // Moves what the decoder has into the type-ahead, acting on Break and Suspend at once.
  void takeDecodedKeys();
  // How long a wait for input may block: until `deadline` (none: for good), or only until the
  // next blink toggle while something blinks, counted from `now`. Every wait wakes for the blink
  // and nothing else.
  std::optional<Duration> wakeTimeout(std::optional<Duration> deadline, Duration now) const;
  BlinkPhase blinkPhase();
  // The phase when nothing blinks.
  BlinkPhase steadyPhase() const;
  // Ctrl+Z or a stop from outside: the screen that stays while the game is stopped shows every
  // blinking cell; on the resume all is redrawn, and the blink goes on.
  void stop();
  // The next present redraws everything.
  void forgetTerminal();
  // After a resize or a resume (and at start): the window's size asked again, all redrawn.
  void takeWindowChange();
  // The last read was a wait that timed out a moment ago: nothing can have come since.
  bool justHeardNothing();
  bool nextKey(Key& key);
  // Presses whose time has come join the type-ahead.
  void makeDuePresses(Duration now);
  // Someone else is at the keyboard: presses are yet to come or to be read.
  bool pressing() const { return !presses_.empty() || pressesWaiting_ > 0; }
  bool playerMay(const Key& key) const;
  void clearTypeAhead();
  // The next key of any kind, waiting as long as it takes.
  Key waitAnyKey();
  // True when the screen can be shown in the window as it is now.
  bool fits();
  // Writes what a present sends, the bytes every way out sends kept up to date around it.
  void sendKeepingWayOut(std::string_view bytes);
  // The part of a present too large to hold that is ready, the way out moved below it first.
  void sendAhead(std::string_view bytes);
  // What every way out sends: the cursor put at `park` (none: left where it is) and the
  // terminal's look put back.
  void setWayOut(std::optional<ParkedCursor> park, const std::string& cursorRestore);
  // Column 1 below the last row that shows anything, of what is being presented.
  ParkedCursor parkBelowShown();
  void readableColor();
  void closingSteps();
  void beep();

  class LineEditor;

  Terminal& terminal_;
  Clock& clock_;
  TerminalProfile profile_;
  Screen screen_;
  Renderer renderer_;
  KeyDecoder decoder_;
  struct Typed {
    Key key;
    bool pressed = false;  // a Press, not the player's
  };
  std::deque<Typed> typeAhead_;  // at most kTypeAheadKeys of the player's
  std::deque<Press> presses_;     // yet to come, in time order
  std::size_t pressesWaiting_ = 0;  // in the type-ahead
  std::vector<std::string> playerMay_;
  std::optional<Duration> pressesHeldSince_;  // the screen did not fit: the presses wait
  bool fullBeeped_ = false;     // the current burst overflowed the type-ahead and was told so
  Random random_;
  bool cursorVisible_ = false;
  bool lineInput_ = false;  // the cursor shows as the line input's underline
  bool finished_ = false;   // the last screen: blink goes out as the terminal's attribute
  bool stopping_ = false;   // the screen that stays while stopped: blinking cells shown
  std::optional<Duration> blinkSince_;  // when the blinking cells on the terminal began blinking
  bool tooSmallShown_ = false;
  std::optional<ScreenPlacement> placement_;  // where the last present put the screen
  std::string early_;  // see typedBefore
  std::string restoreBytes_{kBaseRestore};  // what the terminal was last told a way out sends
  std::optional<ParkedCursor> park_;           // where it parks the cursor: below what is shown
  std::string cursorRestore_{kBaseRestore};    // how it puts back the cursor's look
  ShowingRows showingRows_;
  std::optional<Duration> pendingSince_;
  // A poll this soon after a wait that heard nothing would hear nothing too.
  static constexpr Duration kFreshQuiet = std::chrono::milliseconds(1);
  std::optional<Duration> quietSince_;  // when the last read, a wait, returned with nothing
  // What the last present sent: the same again needs no present at all.
  struct Presented {
    std::uint64_t version;
    CursorState cursor;
    BlinkPhase phase;
    bool operator==(const Presented&) const = default;
  };
  std::optional<Presented> presented_;
  std::optional<TerminalSize> windowSize_;  // none until the first present
};

}  // namespace ruk
