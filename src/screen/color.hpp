#pragma once
// The sixteen colours of the VGA text palette by name, as the numbers that setColor takes.

namespace ruk {

// Foregrounds are 0–15 (16–31 blink, see blinking); backgrounds are the first eight.
enum Color : int {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  White,  // light grey
  Grey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  BrightWhite,
};

// Added to a foreground, it makes the cells blink.
inline constexpr int kBlink = 16;

constexpr int blinking(Color color) { return color + kBlink; }

}  // namespace ruk
