/*
 * Turns the command line into an exit status or a set of play options, and builds the help text.
 * Control runs through startUp, which settles where the winners are kept, has answerOptions print
 * or parse, asks whether the terminal can be used and only then prepares the winners folder. At
 * each of these stages an empty optional means "go on", and a value ends the start with that
 * status. The help is put together from fragments first and wrapped afterwards, because paths of
 * unknown length stand in it.
 */
#include "platform/options.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/platform.hpp"

#ifndef RUK_VERSION
// Used when the build passes no version in; --version then prints "ruk unknown".
#define RUK_VERSION "unknown"
#endif

namespace ruk {

namespace {

// Kept apart from 1, which here means that the help could not be written, the terminal cannot be
// used or the data folder could not be readied.
constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "Usage: ruk [-h | --help | --version]\n"
    "       ruk [--computer[=easy]] [--language=fi|en]\n";

constexpr const char* kAbout =
    "RUK, a two-player hot-seat game for an 80x25 colour text screen. Fifteen blocks stand in a "
    "pyramid of five rows; in turn each player takes one or more blocks from the right-hand end of "
    "one row. Whoever takes the last block loses.";

// Laid out by hand and never passed through wrapped(), so each line must itself keep within
// kHelpColumns.
constexpr const char* kOptions =
    "Options:\n"
    "  --computer       play alone: the computer is player 2 and plays to win\n"
    "  --computer=easy  the same, the computer playing at random\n"
    "  --language=en    the game's texts in English\n"
    "  --language=fi    the texts in Finnish, whatever the locale (the default)\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n";

constexpr const char* kKeys =
    "Keys: Up, Down and Enter in the menu; 1-5 picks a row, then the number of blocks to take, or y / n "
    "in lower case; Esc abandons the match; Ctrl+C ends the game on any screen";
constexpr const char* kSuspendKey = ", Ctrl+Z suspends it (fg resumes)";
constexpr const char* kOtherKeys =
    ". The winners list waits for Enter and the coming games for a or A; the title, the rules, the "
    "setup's messages, the reply to n and a failure report take any key.";

// Stands for a blank inside a path, which the help must not break. A path as the help shows
// it holds no control byte, so it can hold no such byte of its own.
constexpr char kNoBreak = '\x01';

// The blanks are swapped after printableText has run, since it would not let the marker, a control
// byte, through as it is.
std::string pathShown(const std::string& path, Charset charset) {
  std::string shown = printableText(charset, path);
  std::replace(shown.begin(), shown.end(), ' ', kNoBreak);
  return shown;
}

// The supplied file is named only together with the data file, because it is the data folder's
// copy that is made from it.
std::string winnersText(const WinnersPlace& place, Charset charset) {
  std::string text = "Winners: ruk.vek in the folder the game is started from";
  if (place.dataFile) {
    text += " when it holds one, else ";
    text += pathShown(*place.dataFile, charset);
  }
  if (place.dataFile && place.supplied) {
    text += ", made on first start from ";
    text += pathShown(*place.supplied, charset);
  }
  text += '.';
  return text;
}

// `paragraph` in lines of at most kHelpColumns, broken at blanks only: a path stays whole.
std::string wrapped(std::string_view paragraph, Charset charset) {
  std::string out;
  std::size_t lineColumns = 0;
  while (!paragraph.empty()) {
    const std::size_t blank = paragraph.find(' ');
    const std::string_view word = paragraph.substr(0, blank);
    // The last word has no blank after it, so all that is left goes and the loop ends; otherwise
    // the blank goes with its word.
    paragraph.remove_prefix(blank == std::string_view::npos ? paragraph.size() : blank + 1);
    const std::size_t columns = textColumns(charset, word);
    // With 70 columns on the line, a word of 7 still fits (70 + 1 + 7 = 78) and one of 8 starts a
    // new line. The test for a line already begun keeps an overlong word from leaving an empty
    // line before it.
    if (lineColumns > 0 && lineColumns + 1 + columns > kHelpColumns) {
      out += '\n';
      lineColumns = 0;
    } else if (lineColumns > 0) {
      out += ' ';
      ++lineColumns;
    }
    out += word;
    lineColumns += columns;
  }
  // Only now that every break is set may the markers become blanks again.
  std::replace(out.begin(), out.end(), kNoBreak, ' ');
  return out + "\n";
}

}  // namespace

std::string helpText(const WinnersPlace& place, const PlatformHelp& platform) {
  std::string keys = kKeys;
  if (platform.suspends) keys += kSuspendKey;
  // This part opens with the full stop, so the sentence closes properly with or without the
  // suspend key.
  keys += kOtherKeys;
  std::string help = kUsage;
  for (const std::string& paragraph : {wrapped(kAbout, platform.charset), wrapped(keys, platform.charset),
                                       std::string(kOptions), wrapped(winnersText(place, platform.charset), platform.charset)}) {
    help += '\n';
    help += paragraph;
  }
  return help;
}

// Only exact spellings match, and `options` is untouched on false. When options repeat, the last
// one wins: --computer --computer=easy gives the easy opponent.
bool takePlayOption(std::string_view arg, PlayOptions& options) {
  if (arg == "--computer") {
    options.opponent = Opponent::Computer;
  } else if (arg == "--computer=easy") {
    options.opponent = Opponent::EasyComputer;
  } else if (arg == "--language=fi") {
    options.language = Language::Finnish;
  } else if (arg == "--language=en") {
    options.language = Language::English;
  } else {
    return false;
  }
  return true;
}

std::optional<int> answerOptions(int argc, const char* const* argv, const WinnersPlace& place,
                                 const PlatformHelp& platform, std::FILE* out, std::FILE* err,
                                 PlayOptions& options) {
  if (argc <= 1) return std::nullopt;
  const std::string_view arg = argv[1];
  const bool help = arg == "--help" || arg == "-h";
  // Help and version are answered only as the sole argument; beside others they are refused in the
  // loop below.
  if (argc == 2 && (help || arg == "--version")) {
    if (help) {
      std::fputs(helpText(place, platform).c_str(), out);
    } else {
      std::fprintf(out, "ruk %s\n", RUK_VERSION);
    }
    // A help that could not be written is not a success (ruk --help >/dev/full).
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
  }
  // Parsed into a fresh set, so a bad argument after good ones leaves the caller's `options` as
  // they were.
  PlayOptions chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (takePlayOption(option, chosen)) continue;
    if (argc > 2 && (option == "--help" || option == "-h" || option == "--version")) {
      std::fprintf(err, "ruk: too many arguments\n");
    } else {
      std::fprintf(err, "ruk: unknown argument '%s'\n", printableText(platform.charset, option).c_str());
    }
    std::fprintf(err, "%sTry 'ruk --help' for more.\n", kUsage);
    return kUsageStatus;
  }
  options = chosen;
  return std::nullopt;
}

std::optional<int> startUp(int argc, const char* const* argv, const PlatformHelp& platform, WinnersPlace& place,
                           PlayOptions& options, std::optional<std::string> (*unusable)()) {
  // Chosen before the arguments are read because the help names the place. Nothing is made yet, so
  // --help leaves no folder behind.
  place = chooseWinnersPlace(winnersFacts());
  if (auto status = answerOptions(argc, argv, place, platform, stdout, stderr, options)) return status;
  // Asked before the folder is prepared, so a run that cannot start makes no files.
  if (auto reason = unusable()) {
    std::fprintf(stderr, "ruk: %s\n", reason->c_str());
    return 1;
  }
  try {
    prepareWinnersPlace(place);
  } catch (const DataFolderError& e) {
    // It names paths from the environment, which may hold anything.
    std::fprintf(stderr, "ruk: %s\n", printableText(platform.charset, e.what()).c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace ruk
