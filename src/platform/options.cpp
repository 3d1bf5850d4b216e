#include "platform/options.hpp"

#include <string>
#include <string_view>

#include "platform/platform.hpp"

#ifndef RUK_VERSION
#define RUK_VERSION "unknown"
#endif

namespace ruk {

namespace {

constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "Usage: ruk [-h | --help | --version]\n"
    "       ruk [--computer[=easy]]\n";

constexpr const char* kAbout =
    "\n"
    "RUK, a two-player hot-seat game for an 80x25 colour text screen. Fifteen blocks stand\n"
    "in a pyramid of five rows; in turn each player takes one or more blocks from the\n"
    "right-hand end of one row. Whoever takes the last block loses.\n"
    "\n"
    "Keys: Up, Down and Enter in the menu; 1-5 picks a row, then the number of blocks to\n"
    "take, or y / n in lower case; Esc abandons the match; Ctrl+C ends the game on any\n"
    "screen, Ctrl+Z suspends it. The winners list waits for Enter and the coming games for\n"
    "a or A; the title, the rules, the setup's messages, the reply to n and a failure\n"
    "report take any key.\n"
    "\n"
    "Options:\n"
    "  --computer       play alone: the computer is player 2 and plays to win\n"
    "  --computer=easy  the same, the computer playing at random\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n";

std::string winnersText(const WinnersPlace& place) {
  if (!place.dataFolder) return "Winners: ruk.vek in the folder the game is started from.\n";
  return "Winners: ruk.vek in the folder the game is started from when it holds one, else\n"
         "  " + printable(*place.dataFolder + "/ruk.vek") + ", made on first start from\n"
         "  " + printable(*place.supplied) + ".\n";
}

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 0xF];
    }
  }
  return shown;
}

bool takePlayOption(std::string_view arg, PlayOptions& options) {
  if (arg == "--computer") {
    options.opponent = Opponent::Computer;
  } else if (arg == "--computer=easy") {
    options.opponent = Opponent::EasyComputer;
  } else {
    return false;
  }
  return true;
}

std::optional<int> answerOptions(int argc, const char* const* argv, const WinnersPlace& place,
                                 std::FILE* out, std::FILE* err, PlayOptions& options) {
  if (argc <= 1) return std::nullopt;
  const std::string_view arg = argv[1];
  const bool help = arg == "--help" || arg == "-h";
  if (argc == 2 && (help || arg == "--version")) {
    if (help) {
      std::fprintf(out, "%s%s%s", kUsage, kAbout, winnersText(place).c_str());
    } else {
      std::fprintf(out, "ruk %s\n", RUK_VERSION);
    }
    // A help that could not be written is not a success (ruk --help >/dev/full).
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
  }
  PlayOptions chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (takePlayOption(option, chosen)) continue;
    if (argc > 2 && (option == "--help" || option == "-h" || option == "--version")) {
      std::fprintf(err, "ruk: too many arguments\n");
    } else {
      std::fprintf(err, "ruk: unknown argument '%s'\n", printable(option).c_str());
    }
    std::fprintf(err, "%sTry 'ruk --help' for more.\n", kUsage);
    return kUsageStatus;
  }
  options = chosen;
  return std::nullopt;
}

std::optional<int> startUp(int argc, const char* const* argv, WinnersPlace& place, PlayOptions& options,
                           std::optional<std::string> (*unusable)()) {
  place = winnersPlace();
  if (auto status = answerOptions(argc, argv, place, stdout, stderr, options)) return status;
  if (auto reason = unusable()) {
    std::fprintf(stderr, "ruk: %s\n", reason->c_str());
    return 1;
  }
  try {
    prepareWinnersPlace(place);
  } catch (const DataFolderError& e) {
    // It names paths from the environment, which may hold anything.
    std::fprintf(stderr, "ruk: %s\n", printable(e.what()).c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace ruk
