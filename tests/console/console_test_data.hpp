#pragma once
// Files the console's tests read: real terminfo entries and the emulators' key recording.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace ruk::test {

inline std::string consoleTestFile(std::string_view relative) {
  const std::string path = std::string(RUK_CONSOLE_TEST_DATA) + "/" + std::string(relative);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing test file " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A compiled entry kept in tests/console/terminfo, as this machine's terminfo compiler wrote it.
inline std::string terminfoFixture(std::string_view name) { return consoleTestFile("terminfo/" + std::string(name)); }

}  // namespace ruk::test
