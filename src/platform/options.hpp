#pragma once
// The terminal program's command line: -h, --help and --version, answered without a terminal,
// and the game's own options.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "winners/winners_place.hpp"

namespace ruk {

// What the command line chose for the game.
struct PlayOptions {
  Opponent opponent = Opponent::Person;  // --computer, --computer=easy
};

// Takes `arg` into `options` when it is one of the game's own options.
bool takePlayOption(std::string_view arg, PlayOptions& options);

// Text from outside (an argument, a path from the environment) as it may reach a terminal:
// printable ASCII, every other byte and the backslash as \xNN.
std::string printable(std::string_view text);

// Answers the command line. Nothing when the game is to start, with the game's own options in
// `options`; otherwise the exit status once the help (0), the version (0) or the usage for
// anything else (2, on `err`) is written. `place` says where the winners are kept, for the help.
std::optional<int> answerOptions(int argc, const char* const* argv, const WinnersPlace& place,
                                 std::FILE* out, std::FILE* err, PlayOptions& options);

// Answers the command line, or readies the winners file this run uses: nothing when the game is
// to start, otherwise the exit status once the reason is on stderr. `unusable` says why this
// platform's terminal cannot run the game, if it cannot; it is asked once the command line is
// answered, so --help works anywhere.
std::optional<int> startUp(int argc, const char* const* argv, WinnersPlace& place, PlayOptions& options,
                           std::optional<std::string> (*unusable)());

}  // namespace ruk
