#pragma once
// Program-ending failures. No scene catches them: the program's top level turns them into
// the report, the wait for one key and the exit.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruk {

// A failure with the report's message, such as "File not found".
class Failure : public std::runtime_error {
 public:
  // `location` is shown as the report's code location; derived from the failing operation.
  Failure(const std::string& message, std::uint32_t location);
  std::uint32_t location() const { return location_; }

 private:
  std::uint32_t location_;
};

// The player pressed Ctrl+C: "*Break*" and the report's closing steps.
struct BreakRequested {};

// The terminal went away (end of input, hang-up, read error) or a terminating signal came:
// restore what can be restored and leave without drawing anything more.
struct TerminalLost {
  int exitStatus = 1;
  int signal = 0;  // the signal that ended the game, by which the program ends once unwound
};

}  // namespace ruk
