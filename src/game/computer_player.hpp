#pragma once
// The computer at the keyboard as player 2. It plays through the same screens as a person:
// its keys reach the scenes through the console's input, each at a person's pace.

#include <string_view>

#include "game/game.hpp"

namespace ruk {

// How long the computer takes: to choose a row once its turn screen is up, to answer the take
// dialog once it is asked, to begin typing its name, and between the name's keys.
inline constexpr Duration kComputerThinks = std::chrono::milliseconds(1000);
inline constexpr Duration kComputerAnswers = std::chrono::milliseconds(700);
inline constexpr Duration kComputerStartsTyping = std::chrono::milliseconds(800);
inline constexpr Duration kComputerTypes = std::chrono::milliseconds(200);

// Before each scene: on the computer's turn screen it plans its take and presses the row key
// (the player's Esc still abandons the match); in the take dialog it then presses the answer.
// Any other scene takes back the presses not yet read.
void computerAtTheKeyboard(Game& game, Scene scene);

// At player 2's name prompt: `name` typed key by key, then Enter. Nothing for a person.
void computerTypesName(Game& game, std::string_view name);

}  // namespace ruk
