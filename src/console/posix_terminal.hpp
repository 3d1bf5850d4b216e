#pragma once
// The real terminal: raw mode, the window size, input with poll(), signals, and the
// terminal restored on every way out.

#include <optional>
#include <string>

#include "console/terminal.hpp"

namespace ruk {

class PosixTerminal : public Terminal {
 public:
  // Why the game cannot run here (input or output not a terminal, TERM unset or dumb),
  // as one line for stderr; empty when it can.
  static std::optional<std::string> unusableReason();

  // Raw mode, hidden cursor, signal handlers.
  PosixTerminal();
  // Restores everything the constructor changed.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  std::string read(std::optional<Duration> timeout) override;
  TerminalSize size() override;
  bool takeRedrawRequest() override;
  void suspend() override;
};

}  // namespace ruk
