#pragma once
// The real terminal: raw mode, the window size, input with ppoll(), signals, and the
// terminal restored on every way out.
//
// Every signal whose default action ends the process restores the terminal first. A crash
// (SIGSEGV, SIGABRT, ...) ends in its handler; any other (SIGTERM, SIGHUP, SIGINT, SIGUSR1,
// SIGALRM, the real-time signals, ...) comes out of the terminal's calls as TerminalLost
// carrying the signal, so the program unwinds and then ends by it (endBySignal). One that
// comes while the terminal does not take the game's output ends the game in its handler, with
// the waiting output given up. SIGPIPE and SIGXFSZ are ignored: their errors come from write.
//
// Exit statuses carried by TerminalLost: 128 + the signal for a signal; 128 + SIGHUP when the
// terminal itself went away (end of input, hang-up, EIO, a SIGHUP that comes with them), since
// that is a hang-up whichever of its signs the program notices first; 1 for any other terminal
// error.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/environment.hpp"
#include "terminal/charset.hpp"
#include "terminal/terminal.hpp"

namespace ruk {

class PosixTerminal : public Terminal {
 public:
  static constexpr TerminalSize kFallbackSize{80, 25};
  static constexpr int kHangUpStatus = 128 + 1;  // 128 + SIGHUP

  // Why the game cannot run here (input or output not a terminal, TERM unset or dumb),
  // as one line for stderr; empty when it can.
  static std::optional<std::string> unusableReason();
  // The character set of the locale's character type; the C locale is put back after, so
  // that names and paths are bytes to everything else.
  static Charset localeCharset(const Environment& env);

  // Raw mode, hidden cursor, signal handlers. Only one may exist at a time: the signal
  // handlers share its state. Throws std::runtime_error when the terminal cannot be set up.
  // Every way out resets the attributes, shows the cursor and sends the restore bytes set last.
  PosixTerminal();
  // Restores everything the constructor changed, in reverse order.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  std::string read(std::optional<Duration> timeout) override;
  TerminalSize size() override;
  bool takeRedrawRequest() override;
  bool takeCursorHidden() override;
  void suspend() override;
  bool stops() const override { return true; }
  bool takeStopRequest() override;
  void setRestoreBytes(std::string_view bytes) override;

  // Puts the terminal back as it was found (attributes reset, cursor shown, saved settings),
  // if a PosixTerminal has it in raw mode; safe to call at any time, also with none alive.
  static void restoreNow();
  // Ends the process by `sig`'s default action, the terminal restored first if it is still
  // in raw mode and without waiting for its output.
  [[noreturn]] static void endBySignal(int sig);

 private:
  // Acts on the signals that came since the last look. Throws TerminalLost for a terminating
  // one; returns true when the caller should look again (resize, resume).
  bool handleSignals();
  std::string readAvailable();
  [[noreturn]] void lose(int status);
  [[noreturn]] void loseToSignal();
  void pushUndo(std::function<void()> step);
  void undoAll() noexcept;

  std::vector<std::function<void()>> undo_;
  bool redraw_ = false;
  bool cursorHidden_ = false;  // hidden by us since the console last asked
};

}  // namespace ruk
