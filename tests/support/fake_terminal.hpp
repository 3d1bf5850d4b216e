#pragma once
// Test doubles under the console: a virtual clock that only moves when the program waits, and
// a terminal fed from a key script that captures everything written to it.

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.hpp"
#include "terminal/terminal.hpp"

namespace ruk::test {

using namespace std::chrono_literals;

class VirtualClock : public Clock {
 public:
  Duration now() override { return now_; }
  double secondsSinceMidnight() override {
    return midnightOffset + std::chrono::duration<double>(now_).count();
  }
  void advance(Duration d) {
    if (!frozen) now_ += d;
  }

  double midnightOffset = 36000.0;  // 10:00:00 at virtual time zero
  bool frozen = false;              // a clock held still: waits return at once, time stands

 private:
  Duration now_{};
};

// The script ran out while the program waited for input: the run is over.
struct ScriptEnded {};

// The program kept waiting for time to pass on a clock held still: the test can never end.
struct FrozenClockWait : std::logic_error {
  FrozenClockWait() : std::logic_error("the program waits for time to pass on a frozen clock") {}
};

class FakeTerminal : public Terminal {
 public:
  explicit FakeTerminal(VirtualClock& clock) : clock_(clock) {}

  // Bytes that arrive at virtual time `at` (as one read), in script order.
  void typeAt(Duration at, std::string bytes);
  // Bytes that arrive once everything scripted before them has arrived (at once).
  void type(std::string bytes);
  // Each key as its own read, one after another with `gap` between them.
  void keys(const std::vector<std::string>& keys, Duration gap = 0ms);
  // Runs `check` when virtual time reaches `at` (while the program waits).
  void at(Duration at, std::function<void()> check);
  // A window change: new size and a redraw request.
  void resize(int cols, int rows);

  void write(std::string_view bytes) override;
  std::string read(std::optional<Duration> timeout) override;
  TerminalSize size() override {
    ++sizeQueries;
    return size_;
  }
  bool takeRedrawRequest() override;
  // As a real terminal does, a stop sends what every way out sends.
  void suspend() override {
    stoppedAt.push_back(output.size());
    output += restoreBytes;
    ++suspends;
    cursorHidden_ = hidesCursor;
  }
  bool stops() const override { return true; }
  // A stop asked for from outside (SIGTSTP), noticed by the next read.
  void requestStop() { stopRequested_ = true; }
  bool takeStopRequest() override { return std::exchange(stopRequested_, false); }
  bool takeCursorHidden() override { return std::exchange(cursorHidden_, false); }
  // Hides the cursor itself at start and on a resume, as the POSIX terminal does.
  void hideCursorItself() {
    hidesCursor = true;
    cursorHidden_ = true;
  }
  void setRestoreBytes(std::string_view bytes) override { restoreBytes = bytes; }

  std::string output;                // every byte written
  int writes = 0;                    // write calls
  std::size_t largestWrite = 0;      // bytes of the largest
  int reads = 0;                     // read calls: each is one wake of the program
  int suspends = 0;
  std::vector<std::size_t> stoppedAt;  // the output's length at each stop
  int sizeQueries = 0;               // size calls: each is an ioctl on a real terminal
  std::string restoreBytes;          // what the console asked every way out to send, set last
  bool hidesCursor = false;
  Duration horizon = std::chrono::minutes(30);  // an animated screen left alone ends here

 private:
  struct Entry {
    Duration at;
    std::string bytes;
    std::function<void()> check;
  };
  Duration lastAt() const;

  VirtualClock& clock_;
  std::deque<Entry> script_;
  TerminalSize size_{};
  bool redraw_ = false;
  bool cursorHidden_ = false;
  bool stopRequested_ = false;
  long frozenEmptyReads_ = 0;
};

}  // namespace ruk::test
