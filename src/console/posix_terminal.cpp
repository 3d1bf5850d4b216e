// Placeholder: being replaced by the real terminal layer.
#include "console/posix_terminal.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/failure.hpp"

namespace ruk {

namespace {
// Filled by the constructor before raw mode is set, and written back by the destructor.
termios savedTermios;
}

std::optional<std::string> PosixTerminal::unusableReason() {
  if (!isatty(0) || !isatty(1)) return "standard input and output must be a terminal";
  const char* term = std::getenv("TERM");
  if (!term || !*term || std::strcmp(term, "dumb") == 0) return "TERM is unset or dumb";
  return std::nullopt;
}

PosixTerminal::PosixTerminal() {
  tcgetattr(0, &savedTermios);
  // Raw mode is built on a copy, so the saved settings stay as they were found.
  termios raw = savedTermios;
  cfmakeraw(&raw);
  tcsetattr(0, TCSAFLUSH, &raw);
}

PosixTerminal::~PosixTerminal() { tcsetattr(0, TCSAFLUSH, &savedTermios); }

void PosixTerminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(1, bytes.data(), bytes.size());
    if (n <= 0) throw TerminalLost{};
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

std::string PosixTerminal::read(std::optional<Duration> timeout) {
  pollfd pfd{0, POLLIN, 0};
  // Without a timeout ms is -1, which makes poll wait until input comes.
  int ms = timeout ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(*timeout).count()) : -1;
  // Both a timeout and a failed poll give the empty string.
  if (poll(&pfd, 1, ms) <= 0) return "";
  char buf[256];
  ssize_t n = ::read(0, buf, sizeof buf);
  // poll reported the descriptor ready, so zero bytes here means end of input, not a timeout.
  if (n <= 0) throw TerminalLost{};
  return std::string(buf, static_cast<size_t>(n));
}

TerminalSize PosixTerminal::size() { return {}; }
bool PosixTerminal::takeRedrawRequest() { return false; }
void PosixTerminal::suspend() {}

}  // namespace ruk
