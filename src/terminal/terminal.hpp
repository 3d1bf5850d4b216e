#pragma once
// The byte-level terminal under the console: PosixTerminal for real use, FakeTerminal in tests.

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace ruk {

class Screen;
struct CursorState;
struct ScreenPlacement;
enum class BlinkPhase;

// A terminal that draws the screen model's cells itself, where escape sequences do not work
// (the Windows console's cell buffer): the console hands it the cells in place of the
// renderer's bytes.
class CellScreen {
 public:
  // The screen stands where `placement` puts it in the window.
  virtual void show(const Screen& screen, const CursorState& cursor, BlinkPhase phase,
                    const ScreenPlacement& placement) = 0;

 protected:
  ~CellScreen() = default;
};

struct TerminalSize {
  int cols = 80;
  int rows = 25;
  bool operator==(const TerminalSize&) const = default;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // One call per present: the whole update goes out in one write (a full redraw of a large
  // window that needs spaces around the screen in a few).
  virtual void write(std::string_view bytes) = 0;
  // Waits until input comes, `timeout` passes (forever when empty) or an event such as a resize
  // interrupts the wait; returns the bytes read, empty when none came.
  // Throws TerminalLost when the input has ended or a terminating signal arrived.
  virtual std::string read(std::optional<Duration> timeout) = 0;
  virtual TerminalSize size() = 0;
  // True once after a resize or a resume: the next present must redraw everything.
  virtual bool takeRedrawRequest() = 0;
  // True once after the terminal hid the cursor itself (at start, on a resume): the redraw that
  // follows need not hide it again.
  virtual bool takeCursorHidden() { return false; }
  // Ctrl+Z: hand the terminal back to the shell, stop, and take it again on `fg`.
  virtual void suspend() = 0;
  // True where suspend() stops the game with its last screen standing (not where there is
  // no shell to hand the terminal to).
  virtual bool stops() const { return false; }
  // True once after a stop was asked for from outside (SIGTSTP): the console stops as for
  // Ctrl+Z. The read that noticed it returns at once.
  virtual bool takeStopRequest() { return false; }
  // The bytes that put back what the game has changed in the terminal's look, for every way
  // out (a suspend, a signal, a crash); the console keeps them up to date. Where the program's
  // end is all there is, the console's own last write does it.
  virtual void setRestoreBytes(std::string_view bytes) { (void)bytes; }
  // Non-null where the terminal draws cells itself.
  virtual CellScreen* cellScreen() { return nullptr; }
};

}  // namespace ruk
