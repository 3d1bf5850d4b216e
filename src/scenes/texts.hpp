#pragma once
// Every text of every screen, written as the screen shows it and turned into code page 437 bytes
// when the program is built. A text in one language only reads the same in every language.

#include <array>
#include <cstddef>
#include <string_view>

#include "base/cp437.hpp"
#include "game/game.hpp"

namespace ruk {

// One text in each language the game speaks.
struct Text {
  template <std::size_t N>
  consteval Text(const char (&same)[N]) : fi(same), en(same) {}
  template <std::size_t F, std::size_t E>
  consteval Text(const char (&finnish)[F], const char (&english)[E]) : fi(finnish), en(english) {}

  constexpr std::string_view in(Language language) const { return language == Language::English ? en : fi; }

  Cp437Text fi;
  Cp437Text en;
};

namespace texts {

// The logo: RUK in block letters, drawn from column 30, and the studio's signature under it.
inline constexpr std::array<Cp437Text, 3> kLogoRows = {
    "█▀█ █ █ █ ▄▀",
    "█▀▄ █ █ █▀▄ ",
    "█ █ █▄█ █ █",
};
inline constexpr std::array<Cp437Text, 3> kSignatureRows = {
    "VETTOLA STUDIOS",
    "  PRODUCTIONS",
    "     1998",
};

// The main menu: its heading under the logo and its five entries, drawn from column 27; the
// leading blanks centre the shorter entries under one another.
inline constexpr Text kMenuTitle = "        R U K";
inline constexpr Text kMenuHeading = "       M E N U";
inline constexpr std::array<Text, 5> kMenuEntries = {
    "   ALOITA PELI",
    "      IDEA",
    "MUITA VeK:N PELEJÄ",
    "10 VIIME VOITTAJAA",
    "     LOPETA",
};

// The rules, with the pyramid drawn in the first thirteen columns of rows 6–10.
inline constexpr Text kIdeaHeadline = "PELIN IDEA:";
inline constexpr std::array<Text, 6> kIdeaLines = {
    "Peli on kaksinpeli. Pelissä on palikoita seuraavassa järjestyksessä:",
    "      ■      Vuorossa oleva pelaaja valitsee ensin rivin. Sitten hän",
    "     ■ ■     ottaa niin monta palikkaa siltä riviltä, kun",
    "    ■ ■ ■    haluaa. Mutta vain siltä riviltä. Se, kenelle",
    "   ■ ■ ■ ■   jää viimeinen palikka, häviää pelin.",
    "  ■ ■ ■ ■ ■  Simppeliä, eikös vain? Sitten vain pelaamaan..!",
};

// The studio's coming games; rows 8–11 are one paragraph about the fourth.
inline constexpr Text kComingGamesHeadline = "Vettola Studiosin tulevia pelejä:";
inline constexpr std::array<Text, 7> kComingGamesLines = {
    "SKY RAID - (valmistui 9.4.'98) Taistelu alieneita vastaan.",
    "SUN'n'MOON: The Final Clash - Textiseikkailu hyvän&pahan taistosta.",
    "KOBRA 2 - Hieno jatko-osa KOBRAlle, tässä on 10 tasoa, ja hienot valikot!",
    "BARON 3 - (en ole varma, tuleeko) BARON:in kolmososa, joka on toteutettu",
    "tekstiseikkailuna (siitä pidettiin enemmän). Tämä tulee FreeWarena.",
    "Sitä ei ole mahdollista laittaa DOORiksi purkkiin. Tai sitten on,",
    "mutta uskoisin, että ei. Tämän ilmestyminen EI ole varmaa!",
};
// Only a or A answers it.
inline constexpr Text kPressA = "Paina nappia A (ei mitä tahansa!!)";

// The farewell: the credit line is empty; one of the ten lines is drawn at random.
inline constexpr Text kCredit = "";
inline constexpr Text kReadTheTextFile = "LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!";
inline constexpr std::array<Text, 10> kFarewellLines = {
    "RUK on VeK:n laatutuotantoa!",
    "Seuraavaksi on tulossa: SUN'n'MOON: The FINAL Clash sekä KOBRA 2",
    "Käy zekkaamassa kotisivumme: http://www.vettola-studios.example/",
    "C U Later!",
    "VeK:n pelejä pitäisi löytyä lähiaikoina myös MBnetistä..",
    "",
    "VETTOLA STUDIOS - Suomalaisten tekstipelien ylivoimainen johtaja!",
    "VETTOLA STUDIOS - Suomalaista laatutyötä jo vuodesta 1997!!!",
    "Suosi Suomalaista! Pelaa VeK:n pelejä!!!",
    "KIVIKONE 4.5 RLZ!!!",
};
// Thirteen leading blanks: the words start at column 18.
inline constexpr Text kPlayOtherGames = "             PELAA MYÖS MUITA VeK:N PELEJÄ!!!";

// Match setup. The name is typed from column 39 behind each prompt.
inline constexpr Text kWelcome = "Tervetuloa RUK-pelin pariin!";
inline constexpr Text kAskName1 = "Pelaaja 1, kirjoita nimesi: ";
inline constexpr Text kAskName2 = "Pelaaja 2, kirjoita nimesi:";
inline constexpr Text kGoodName1 = "Se on hyvä nimi!";
inline constexpr Text kGoodName2 = "Sekin on hyvä nimi!";
// The name the computer types for itself as player 2 (--computer).
inline constexpr Text kComputerName = {"KONE", "COMPUTER"};
// Then player 1's name in capitals, then kName1WasEnd.
inline constexpr Text kName1Was = "Psst! 1:sen nimi oli ";
inline constexpr Text kName1WasEnd = "!";
inline constexpr Text kThanks = "THANX 4 THE NAMEZ!";
inline constexpr Text kTitleCard = "TO THE GAME OF THE GAME OF THE GAME!";
// The growing arrow of the title card: a shaft of these and its head.
inline constexpr Cp437Text kArrowShaft = "─";
inline constexpr Cp437Text kArrowHead = ">";

// The turn screen. The status text fills columns 1–52; the name stands behind it.
inline constexpr Text kStatus = "RUK - Vettola Studios productions 1998 - VUOROSSA : ";
inline constexpr Text kStatusRuk = "RUK";
// Then the player's name in capitals, then kChooseRowEnd.
inline constexpr Text kChooseRow = "Valitse rivi, ";
inline constexpr Text kChooseRowEnd = "...";
// The row markers, each ending in column 29, on the rows of the pyramid.
inline constexpr std::array<Cp437Text, 5> kRowMarkers = {"1 ──>", "2 ──>", "3 ──>", "4 ──>", "5 ──>"};
inline constexpr Cp437Text kBlock = "█";

// The take dialogs' questions, answered with y and n, or a count.
inline constexpr Text kTakeLastOfTop = "Haluatko varmasti ottaa tämän pois? [Y/N]";
inline constexpr Text kTakeLast = "Haluatko ottaa tämän pois? [Y/N]";
// For 2–5 standing blocks, at index count − 2.
inline constexpr std::array<Text, 4> kHowMany = {
    "Montako tältä riviltä otetaan pois? [1/2]",
    "Montako tältä riviltä otetaan pois? [1-3]",
    "Montako tältä riviltä otetaan pois? [1-4]",
    "Montako tältä riviltä otetaan pois? [1-5]",
};
// Three blanks before every further block of a highlighted row.
inline constexpr Cp437Text kNextBlock = "   █";

// The victory screen; its second line is "Wow, " WINNER "! You've beaten " LOSER " in  R U K !".
inline constexpr Text kCongratulations = "CONGRATULATIONS!!!";
inline constexpr Text kWow = "Wow, ";
inline constexpr Text kYouveBeaten = "! You've beaten ";
inline constexpr Text kInRuk = " in  R U K !";
inline constexpr Text kSeeWinners = "Would you like to see last 10 winners in RUK? [Y/N]";

// The winners list: the title leaves columns 28–43 of row 6 to the logo.
inline constexpr Text kLastWinnersIn = "LAST 10 WINNERS IN";
inline constexpr Text kLastWinnersColon = ":";
inline constexpr Text kPressEnter = "Paina Enteriä. Löydät sen avainpöydältäsi.. :)";
inline constexpr Text kWhatever = "Whatever ya say..";

}  // namespace texts
}  // namespace ruk
