// Line input fed any keys, as reads arriving at any times, through the real decoder and
// console on the fake terminal and virtual clock.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.hpp"
#include "support/fake_terminal.hpp"

namespace {

constexpr int kMaxGapMs = 60;          // spans the lone-Esc timeout
constexpr std::size_t kMaxRead = 16;   // bytes per simulated read()
constexpr int kMaxLines = 16;

// What reaches the terminal: the console's own sequences and glyphs, never a raw control
// byte from the input. Escape sequences are CSI ones; BEL is the beep.
void checkOutput(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      if (i + 1 >= out.size() || out[i + 1] != '[') std::abort();
      i += 2;
      while (i < out.size() && (static_cast<unsigned char>(out[i]) < 0x40 || out[i] > 0x7e)) ++i;
      if (i >= out.size()) std::abort();
    } else if ((b < 0x20 && b != 0x07) || b == 0x7f) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ruk::test::FakeTerminal;
  using ruk::test::VirtualClock;
  FuzzedDataProvider in(data, size);
  VirtualClock clock;
  FakeTerminal term(clock);
  ruk::Console console(term, clock, ruk::ColorMode::Palette256);
  console.setColor(in.ConsumeIntegralInRange<int>(0, 31), in.ConsumeIntegralInRange<int>(0, 7));
  console.locate(in.ConsumeIntegralInRange<int>(1, 25), in.ConsumeIntegralInRange<int>(1, 80));

  ruk::Duration at{};
  while (in.remaining_bytes() > 0) {
    at += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, kMaxGapMs));
    term.typeAt(at, in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(1, kMaxRead)));
  }
  try {
    for (int i = 0; i < kMaxLines; ++i) {
      const std::string line = console.readLine();
      if (line.size() > static_cast<std::size_t>(ruk::Console::kMaxLine)) std::abort();
      const ruk::Screen& s = console.screen();
      if (s.row() < 1 || s.row() > ruk::kRows || s.col() < 1 || s.col() > ruk::kCols + 1) std::abort();
    }
  } catch (const ruk::test::ScriptEnded&) {
  } catch (const ruk::BreakRequested&) {
  }
  console.present();
  checkOutput(term.output);
  return 0;
}
