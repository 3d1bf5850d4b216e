#include "scenes/farewell.hpp"

#include <array>
#include <cmath>

namespace ruk {

namespace {

constexpr std::array<std::string_view, kFarewellLines> kLines = {
    "RUK on VeK:n laatutuotantoa!",
    "Seuraavaksi on tulossa: SUN'n'MOON: The FINAL Clash sek\x84 KOBRA 2",
    "K\x84y zekkaamassa kotisivumme: http://www.vettola-studios.example/",
    "C U Later!",
    "VeK:n pelej\x84 pit\x84isi l\x94yty\x84 l\x84hiaikoina my\x94s MBnetist\x84..",
    "",
    "VETTOLA STUDIOS - Suomalaisten tekstipelien ylivoimainen johtaja!",
    "VETTOLA STUDIOS - Suomalaista laatuty\x94t\x84 jo vuodesta 1997!!!",
    "Suosi Suomalaista! Pelaa VeK:n pelej\x84!!!",
    "KIVIKONE 4.5 RLZ!!!",
};

}  // namespace

int farewellRollFor(float r) {
  return static_cast<int>(std::floor(static_cast<double>(r) * kFarewellLines)) + 1;
}

int drawFarewellRoll(Random& random, float clock) {
  random.randomize(clock);
  return farewellRollFor(random.rnd());
}

std::string_view farewellLine(int roll) {
  if (roll < 1 || roll > kFarewellLines) return "";
  return kLines[roll - 1];
}

}  // namespace ruk
