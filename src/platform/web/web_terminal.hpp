#pragma once
// The terminal of the web page: output goes to the page's xterm.js, input comes from it, and
// every wait hands control back to the browser until a key or the deadline arrives.

#include "terminal/terminal.hpp"

namespace ruk {

class WebTerminal : public Terminal {
 public:
  // The page holds the grid at exactly this size.
  static constexpr TerminalSize kPageSize{80, 25};

  void write(std::string_view bytes) override;
  // Returns at once when input is waiting or the timeout is zero; otherwise yields to the
  // browser until input comes or the timeout passes.
  std::string read(std::optional<Duration> timeout) override;
  TerminalSize size() override { return kPageSize; }
  // The page never changes size, and nothing else draws over it.
  bool takeRedrawRequest() override { return false; }
  // A page has no shell to hand the terminal back to: Ctrl+Z only redraws.
  void suspend() override {}
};

}  // namespace ruk
