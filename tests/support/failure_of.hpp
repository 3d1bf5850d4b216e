#pragma once
// The message of the Failure a step throws, for tests of the winners file's reports.

#include <functional>
#include <string>

#include "base/failure.hpp"

namespace ruk::test {

inline std::string failureOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

}  // namespace ruk::test
