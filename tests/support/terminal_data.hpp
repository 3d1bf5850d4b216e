#pragma once
// Files the console's tests read: real terminfo entries and what the emulators were recorded
// sending (keys, answers).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_profile.hpp"
#include "terminal/terminfo.hpp"

namespace ruk::test {

inline std::string terminalTestFile(std::string_view relative) {
  const std::string path = std::string(RUK_TERMINAL_TEST_DATA) + "/" + std::string(relative);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing test file " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A compiled entry kept in tests/terminal/terminfo, as this machine's terminfo compiler wrote it.
inline std::string terminfoFixture(std::string_view name) { return terminalTestFile("terminfo/" + std::string(name)); }

// The profile made from `env` and the kept entry `fixture` (null: no entry).
inline TerminalProfile profileOf(const Environment& env, const char* fixture) {
  std::optional<Terminfo> entry;
  if (fixture) {
    entry = parseTerminfo(terminfoFixture(fixture));
    EXPECT_TRUE(entry) << fixture;
  }
  return profileFor(env, entry ? &*entry : nullptr);
}

inline const char* modeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::Ansi16: return "16 colours";
    case ColorMode::Palette256: return "256 colours";
    case ColorMode::TrueColor: return "24-bit colour";
  }
  return "?";
}

// The recordings' form of bytes: "\e" Esc, "\\" a backslash, "\xNN" a byte; everything else
// stands for itself.
inline std::string unescapeRecorded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (text[i + 1] == 'e') {
      out += '\x1b';
      ++i;
    } else if (text[i + 1] == 'x' && i + 3 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      out += text[i + 1];
      ++i;
    }
  }
  return out;
}

}  // namespace ruk::test
