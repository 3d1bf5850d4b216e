// The game in a Windows console.

#include <windows.h>

#include "platform/options.hpp"
#include "platform/platform.hpp"
#include "platform/program.hpp"
#include "platform/windows/windows_console.hpp"

namespace {

// What the game writes before it takes the console (the help, a reason it cannot start) is
// UTF-8, as its paths are; the console shows it so while it is written, then as it was.
class Utf8Output {
 public:
  Utf8Output() : saved_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
  ~Utf8Output() {
    if (saved_ != 0) SetConsoleOutputCP(saved_);
  }
  Utf8Output(const Utf8Output&) = delete;
  Utf8Output& operator=(const Utf8Output&) = delete;

 private:
  UINT saved_;
};

}  // namespace

int main(int argc, char** argv) {
  return ruk::runGuarded(
      [&] {
        ruk::WinnersPlace place;
        ruk::PlayOptions options;
        {
          const Utf8Output utf8;
          // No job control on Windows: Ctrl+Z is no key of the game's.
          if (auto status = ruk::startUp(argc, argv, {ruk::Charset::Utf8, false}, place, options,
                                         ruk::WindowsConsole::unusableReason)) {
            return *status;
          }
        }
        ruk::WindowsConsole terminal;
        ruk::SystemClock clock;
        return ruk::playGame(terminal, clock, terminal.profile(), place.path, options);
      },
      ruk::WindowsConsole::restoreNow);
}
