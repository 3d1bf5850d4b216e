#pragma once
// The terminal program's command line: -h, --help and --version, answered without a terminal,
// and the game's own options.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "terminal/charset.hpp"
#include "winners/winners_place.hpp"

namespace ruk {

// What the command line chose for the game.
struct PlayOptions {
  Opponent opponent = Opponent::Person;  // --computer, --computer=easy
  Language language = Language::Finnish;  // --language=fi or en, whatever the locale says
};

// Takes `arg` into `options` when it is one of the game's own options.
bool takePlayOption(std::string_view arg, PlayOptions& options);

// What the help says of the platform it runs on.
struct PlatformHelp {
  Charset charset = Charset::Utf8;  // the set the help's reader sees it in
  bool suspends = true;             // Ctrl+Z hands the terminal back to the shell
};

// The help: every line at most kHelpColumns wide, but for a path longer than that; one less
// than 79, so that a line with the CR of a Windows line end is within 79 too.
inline constexpr std::size_t kHelpColumns = 78;
std::string helpText(const WinnersPlace& place, const PlatformHelp& platform);

// Answers the command line. Nothing when the game is to start, with the game's own options in
// `options`; otherwise the exit status once the help (0), the version (0) or the usage for
// anything else (2, on `err`) is written. `place` says where the winners are kept, for the help.
std::optional<int> answerOptions(int argc, const char* const* argv, const WinnersPlace& place,
                                 const PlatformHelp& platform, std::FILE* out, std::FILE* err,
                                 PlayOptions& options);

// Answers the command line, or readies the winners file this run uses: nothing when the game is
// to start, otherwise the exit status once the reason is on stderr. `unusable` says why this
// platform's terminal cannot run the game, if it cannot; it is asked once the command line is
// answered, so --help works anywhere.
std::optional<int> startUp(int argc, const char* const* argv, const PlatformHelp& platform, WinnersPlace& place,
                           PlayOptions& options, std::optional<std::string> (*unusable)());

}  // namespace ruk
