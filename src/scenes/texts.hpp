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
inline constexpr std::array<Text, 5> kMenuEntries = {{
    {"   ALOITA PELI", "   START GAME"},
    {"      IDEA", "      RULES"},
    {"MUITA VeK:N PELEJÄ", "  MORE VeK GAMES"},
    {"10 VIIME VOITTAJAA", " LAST 10 WINNERS"},
    {"     LOPETA", "      QUIT"},
}};

// The rules, with the pyramid drawn in the first thirteen columns of rows 6–10.
inline constexpr Text kIdeaHeadline = {"PELIN IDEA:", "RULES OF THE GAME:"};
inline constexpr std::array<Text, 6> kIdeaLines = {{
    {"Peli on kaksinpeli. Pelissä on palikoita seuraavassa järjestyksessä:",
     "The game is for two players. The blocks stand in this order:"},
    {"      ■      Vuorossa oleva pelaaja valitsee ensin rivin. Sitten hän",
     "      ■      The player whose turn it is first picks a row. Then he or she"},
    {"     ■ ■     ottaa niin monta palikkaa siltä riviltä, kun",
     "     ■ ■     takes as many blocks from that row as he or she"},
    {"    ■ ■ ■    haluaa. Mutta vain siltä riviltä. Se, kenelle",
     "    ■ ■ ■    likes. But only from that row. Whoever is left with"},
    {"   ■ ■ ■ ■   jää viimeinen palikka, häviää pelin.",
     "   ■ ■ ■ ■   the last block loses the game."},
    {"  ■ ■ ■ ■ ■  Simppeliä, eikös vain? Sitten vain pelaamaan..!",
     "  ■ ■ ■ ■ ■  Simple, isn't it? Then let's play..!"},
}};

// The studio's coming games; rows 8–11 are one paragraph about the fourth.
inline constexpr Text kComingGamesHeadline = {"Vettola Studiosin tulevia pelejä:", "Coming games from Vettola Studios:"};
inline constexpr std::array<Text, 7> kComingGamesLines = {{
    {"SKY RAID - (valmistui 9.4.'98) Taistelu alieneita vastaan.",
     "SKY RAID - (finished 9.4.'98) A battle against aliens."},
    {"SUN'n'MOON: The Final Clash - Textiseikkailu hyvän&pahan taistosta.",
     "SUN'n'MOON: The Final Clash - A text adventure of the battle of good&evil."},
    {"KOBRA 2 - Hieno jatko-osa KOBRAlle, tässä on 10 tasoa, ja hienot valikot!",
     "KOBRA 2 - A fine sequel to KOBRA, with 10 levels and fine menus!"},
    {"BARON 3 - (en ole varma, tuleeko) BARON:in kolmososa, joka on toteutettu",
     "BARON 3 - (not sure if it's coming) the third part of BARON, made as a"},
    {"tekstiseikkailuna (siitä pidettiin enemmän). Tämä tulee FreeWarena.",
     "text adventure (people liked that more). This one will be FreeWare."},
    {"Sitä ei ole mahdollista laittaa DOORiksi purkkiin. Tai sitten on,",
     "It can't be set up as a DOOR game on a BBS. Or maybe it can,"},
    {"mutta uskoisin, että ei. Tämän ilmestyminen EI ole varmaa!",
     "but I don't think so. Whether it comes out at all is NOT certain!"},
}};
// Only a or A answers it.
inline constexpr Text kPressA = {"Paina nappia A (ei mitä tahansa!!)", "Press the A key (not just any key!!)"};

// The farewell: the credit line is empty; one of the ten lines is drawn at random.
inline constexpr Text kCredit = "";
inline constexpr Text kReadTheTextFile = {"LUE TEKSTITIEDOSTO! SIITÄ SAAT HYÖDYLLISTÄ LISÄINFOA!",
                                          "READ THE TEXT FILE! IT HAS USEFUL EXTRA INFO!"};
inline constexpr std::array<Text, 10> kFarewellLines = {{
    {"RUK on VeK:n laatutuotantoa!", "RUK is a quality production of VeK!"},
    {"Seuraavaksi on tulossa: SUN'n'MOON: The FINAL Clash sekä KOBRA 2",
     "Coming next: SUN'n'MOON: The FINAL Clash and KOBRA 2"},
    {"Käy zekkaamassa kotisivumme: http://www.vettola-studios.example/",
     "Check out our home page: http://www.vettola-studios.example/"},
    {"C U Later!"},
    {"VeK:n pelejä pitäisi löytyä lähiaikoina myös MBnetistä..", "VeK's games should soon be on MBnet too.."},
    {""},
    {"VETTOLA STUDIOS - Suomalaisten tekstipelien ylivoimainen johtaja!",
     "VETTOLA STUDIOS - The unrivalled leader of Finnish text games!"},
    {"VETTOLA STUDIOS - Suomalaista laatutyötä jo vuodesta 1997!!!",
     "VETTOLA STUDIOS - Finnish quality work since 1997!!!"},
    {"Suosi Suomalaista! Pelaa VeK:n pelejä!!!", "Buy Finnish! Play VeK's games!!!"},
    {"KIVIKONE 4.5 RLZ!!!"},
}};
// Thirteen leading blanks: the words start at column 18.
inline constexpr Text kPlayOtherGames = {"             PELAA MYÖS MUITA VeK:N PELEJÄ!!!",
                                         "             PLAY VeK'S OTHER GAMES TOO!!!"};

// Match setup. The name is typed from column 39 behind each prompt.
inline constexpr Text kWelcome = {"Tervetuloa RUK-pelin pariin!", "Welcome to the game of RUK!"};
inline constexpr Text kAskName1 = {"Pelaaja 1, kirjoita nimesi: ", "Player 1, enter your name: "};
inline constexpr Text kAskName2 = {"Pelaaja 2, kirjoita nimesi:", "Player 2, enter your name:"};
inline constexpr Text kGoodName1 = {"Se on hyvä nimi!", "That's a good name!"};
inline constexpr Text kGoodName2 = {"Sekin on hyvä nimi!", "That's a good name too!"};
// The name the computer types for itself as player 2 (--computer).
inline constexpr Text kComputerName = {"KONE", "COMPUTER"};
// Then player 1's name in capitals, then kName1WasEnd.
inline constexpr Text kName1Was = {"Psst! 1:sen nimi oli ", "Psst! Player 1 is "};
// A name follows it: the English is at most as long, so a name wraps only where it does in Finnish.
static_assert(kName1Was.en.size() <= kName1Was.fi.size());
inline constexpr Text kName1WasEnd = "!";
inline constexpr Text kThanks = "THANX 4 THE NAMEZ!";
inline constexpr Text kTitleCard = "TO THE GAME OF THE GAME OF THE GAME!";
// The growing arrow of the title card: a shaft of these and its head.
inline constexpr Cp437Text kArrowShaft = "─";
inline constexpr Cp437Text kArrowHead = ">";

// The turn screen. The status text fills columns 1–52; the name stands behind it.
inline constexpr Text kStatus = {"RUK - Vettola Studios productions 1998 - VUOROSSA : ",
                                 "RUK - Vettola Studios productions 1998 - TO MOVE  : "};
inline constexpr Text kStatusRuk = "RUK";
// Then the player's name in capitals, then kChooseRowEnd.
inline constexpr Text kChooseRow = {"Valitse rivi, ", "Choose a row, "};
static_assert(kChooseRow.en.size() <= kChooseRow.fi.size());  // a name follows, as above
inline constexpr Text kChooseRowEnd = "...";
// The row markers, each ending in column 29, on the rows of the pyramid.
inline constexpr std::array<Cp437Text, 5> kRowMarkers = {"1 ──>", "2 ──>", "3 ──>", "4 ──>", "5 ──>"};
inline constexpr Cp437Text kBlock = "█";

// The take dialogs' questions, answered with y and n, or a count.
inline constexpr Text kTakeLastOfTop = {"Haluatko varmasti ottaa tämän pois? [Y/N]",
                                        "Do you really want to take this one? [Y/N]"};
inline constexpr Text kTakeLast = {"Haluatko ottaa tämän pois? [Y/N]", "Take this one away? [Y/N]"};
// For 2–5 standing blocks, at index count − 2.
inline constexpr std::array<Text, 4> kHowMany = {{
    {"Montako tältä riviltä otetaan pois? [1/2]", "How many from this row? [1/2]"},
    {"Montako tältä riviltä otetaan pois? [1-3]", "How many from this row? [1-3]"},
    {"Montako tältä riviltä otetaan pois? [1-4]", "How many from this row? [1-4]"},
    {"Montako tältä riviltä otetaan pois? [1-5]", "How many from this row? [1-5]"},
}};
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
inline constexpr Text kPressEnter = {"Paina Enteriä. Löydät sen avainpöydältäsi.. :)",
                                     "Press Enter. You'll find it on your keyboard.. :)"};
inline constexpr Text kWhatever = "Whatever ya say..";

}  // namespace texts
}  // namespace ruk
