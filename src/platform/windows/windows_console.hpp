#pragma once
// The Windows console: keys from its input events, the screen into its cell buffer (or, where
// escape sequences are seen to work, as in Windows Terminal, the renderer's bytes), and the
// console put back as it was found on every way out: the end, Ctrl+C's report, the window
// being closed, a crash.
//
// The console's input mode leaves Ctrl+C a key; where it still comes as a control event
// (wine, another program's GenerateConsoleCtrlEvent) it is the same break. Ctrl+Break too.

#include <optional>
#include <string>

#include "platform/windows/console_keys.hpp"
#include "terminal/terminal.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {

class WindowsConsole : public Terminal, public CellScreen {
 public:
  // Why the game cannot run here (input or output not a console), as one line for stderr;
  // empty when it can.
  static std::optional<std::string> unusableReason();

  // Takes the console: its modes, its colour table (set to the VGA colours where the cells are
  // drawn), the cursor and the title. Only one may exist at a time. Throws std::runtime_error
  // when the console cannot be set up.
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  // What the console's renderer and key decoder are to know of this terminal.
  const TerminalProfile& profile() const { return profile_; }
  // True when the renderer's escape sequences draw here; otherwise the cells are drawn.
  bool drawsSequences() const { return sequences_; }

  void write(std::string_view bytes) override;
  void setRestoreBytes(std::string_view bytes) override;
  std::string read(std::optional<Duration> timeout) override;
  TerminalSize size() override;
  bool takeRedrawRequest() override;
  bool takeCursorHidden() override;
  // No job control on Windows: nothing to hand the console to.
  void suspend() override {}
  CellScreen* cellScreen() override { return sequences_ ? nullptr : this; }
  void show(const Screen& screen, const CursorState& cursor, BlinkPhase phase,
            const ScreenPlacement& placement) override;

  // Puts the console back as it was found, if a WindowsConsole has it; safe at any time.
  static void restoreNow();

 private:
  void writeText(std::string_view bytes);

  TerminalProfile profile_;
  ConsoleKeyReader keys_;
  bool sequences_ = false;
  bool redraw_ = false;
  bool cursorHidden_ = false;  // hidden by the sequence sent at start, not yet told
};

}  // namespace ruk
