/*
 * Runs scenes until they hand back a result or the script runs out, which the fake terminal
 * reports by throwing ScriptEnded, and reads screen rows back as UTF-8.
 */
#include "support/harness.hpp"

#include "base/cp437.hpp"
#include "scenes/scenes.hpp"

namespace ruk::test {

int Harness::run(Scene first) {
  try {
    return runProgram(game, runScene, first);
  } catch (const ScriptEnded&) {
    return -1;
  }
}

std::optional<Scene> Harness::runOne(Scene scene) {
  try {
    return runScene(scene, game);
  } catch (const ScriptEnded&) {
    return std::nullopt;
  }
}

std::string Harness::row(int r) const {
  std::string bytes = console.screen().rowText(r);
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == 0)) bytes.pop_back();
  return cp437ToUtf8(bytes);
}

// Columns count from 1, string positions from 0. The cut comes before the conversion, since one
// cell's byte can become several in UTF-8.
std::string Harness::text(int r, int c, int len) const {
  return cp437ToUtf8(console.screen().rowText(r).substr(c - 1, len));
}

}  // namespace ruk::test
