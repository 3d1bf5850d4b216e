#pragma once
// Screen checks shared by the front-end tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <string_view>

#include "base/cp437.hpp"
#include "scenes/texts.hpp"
#include "support/harness.hpp"

namespace ruk::test {

// One logo pass: the rest "p20".
inline const Duration kPass = pauseDuration(20);

// The moment halfway through the rest of pass `n` (1-based) of a loop that began at `start`:
// pass n has drawn and is waiting.
inline Duration duringPass(int n, Duration start = Duration::zero()) { return start + kPass * (n - 1) + kPass / 2; }

// Runs `check` at virtual moment `at`. Script entries are taken in the order they are added,
// so add them in time order. The empty read that follows the check makes the fake terminal
// return at that moment: without it, a wait that a check interrupts starts its whole timeout
// again and the program's rests drift.
inline void checkAt(Harness& h, Duration at, std::function<void()> check) {
  h.term.at(at, std::move(check));
  h.term.typeAt(at, "");
}

// `utf8` stands at (r, c), every one of its cells in foreground `fg`.
inline ::testing::AssertionResult textAt(const Harness& h, int r, int c, std::string_view utf8, int fg) {
  const int len = static_cast<int>(utf8ToCp437(utf8).size());
  const std::string shown = h.text(r, c, len);
  if (shown != utf8) {
    return ::testing::AssertionFailure() << "row " << r << " col " << c << " shows \"" << shown << "\", want \"" << utf8
                                         << "\"";
  }
  for (int i = 0; i < len; ++i) {
    if (h.cell(r, c + i).fg != fg) {
      return ::testing::AssertionFailure() << "row " << r << " col " << c + i << " has colour " << int(h.cell(r, c + i).fg)
                                           << ", want " << fg;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult rowsBlank(const Harness& h, int from, int to) {
  for (int r = from; r <= to; ++r) {
    if (!h.row(r).empty()) return ::testing::AssertionFailure() << "row " << r << " shows \"" << h.row(r) << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The logo in block letters, as the player sees it: its design is the code's own.
inline const std::string kLogoText[3] = {cp437ToUtf8(texts::kLogoRows[0]), cp437ToUtf8(texts::kLogoRows[1]),
                                         cp437ToUtf8(texts::kLogoRows[2])};
inline constexpr std::string_view kSignatureText[3] = {"VETTOLA STUDIOS", "  PRODUCTIONS", "     1998"};

// Key bytes as a terminal sends them.
inline constexpr const char* kUpKey = "\x1b[A";
inline constexpr const char* kDownKey = "\x1b[B";
inline constexpr const char* kRightKey = "\x1b[C";
inline constexpr const char* kF1Key = "\x1bOP";

}  // namespace ruk::test
