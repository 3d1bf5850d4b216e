/*
 * Answers the command line by itself where it can. No arguments gives no value; a lone --help or
 * --version prints to `out` and gives 0, or 1 if the writing failed; anything else prints a
 * complaint and the usage to `err` and gives 2. The help's last part is built from the winners
 * place passed in.
 */
#include "cli/options.hpp"

#include <string>
#include <string_view>

#ifndef RUK_VERSION
#define RUK_VERSION "unknown"
#endif

namespace ruk {

namespace {

constexpr int kUsageStatus = 2;

constexpr const char* kUsage = "Usage: ruk [--help | --version]\n";

constexpr const char* kAbout =
    "\n"
    "RUK, a two-player hot-seat game for an 80x25 colour text screen. Fifteen blocks stand\n"
    "in a pyramid of five rows; in turn each player takes one or more blocks from the\n"
    "right-hand end of one row. Whoever takes the last block loses.\n"
    "\n"
    "Keys: Up, Down and Enter in the menu; 1-5 picks a row, then the number of blocks to\n"
    "take, or y / n in lower case; Esc abandons the match; Ctrl+C ends the game on any\n"
    "screen, Ctrl+Z suspends it. Any other screen that waits takes any key.\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n";

std::string winnersText(const WinnersPlace& place) {
  if (!place.dataFolder) return "Winners: ruk.vek in the folder the game is started from.\n";
  // Both members are read here, so `supplied` must be set whenever `dataFolder` is.
  return "Winners: ruk.vek in the folder the game is started from when it holds one, else\n"
         "  " + *place.dataFolder + "/ruk.vek, made on first start from\n"
         "  " + *place.supplied + ".\n";
}

// An argument as it may reach a terminal: printable ASCII, every other byte as \xNN.
std::string shown(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  // Unsigned, so a byte from 0x80 up stays positive and its high half indexes kHex within 0 to 15.
  for (const unsigned char c : arg) {
    // The backslash is escaped too, as \x5c, so a typed "\x1b" cannot pass for a real Esc byte,
    // which shows as \x1b.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0xF];
    }
  }
  return text;
}

}  // namespace

std::optional<int> answerOptions(int argc, const char* const* argv, const WinnersPlace& place,
                                 std::FILE* out, std::FILE* err) {
  // Also covers an argc of 0, before argv[1] is read.
  if (argc <= 1) return std::nullopt;
  const std::string_view arg = argv[1];
  if (argc == 2 && (arg == "--help" || arg == "--version")) {
    if (arg == "--help") {
      std::fprintf(out, "%s%s%s", kUsage, kAbout, winnersText(place).c_str());
    } else {
      std::fprintf(out, "ruk %s\n", RUK_VERSION);
    }
    // A help that could not be written is not a success (ruk --help >/dev/full).
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
  }
  if (argc == 2) {
    std::fprintf(err, "ruk: unknown argument '%s'\n", shown(arg).c_str());
  } else {
    std::fprintf(err, "ruk: too many arguments\n");
  }
  std::fprintf(err, "%sTry 'ruk --help' for more.\n", kUsage);
  return kUsageStatus;
}

}  // namespace ruk
