// The question at start: what real terminals answered (tests/terminal/terminal_answers.tsv,
// recorded in each under X by tests/e2e/record_answers.py), read into answers and colour modes.
#include "terminal/terminal_query.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/fake_terminal.hpp"
#include "support/profiles.hpp"
#include "support/terminal_data.hpp"
#include "terminal/key_decoder.hpp"

namespace ruk {
namespace {

using namespace std::chrono_literals;
using test::FakeTerminal;
using test::VirtualClock;

struct Recorded {
  std::string terminal, version, term, answers;
};

std::string recordedQuery;

std::vector<Recorded> recording() {
  std::istringstream in(test::terminalTestFile("terminal_answers.tsv"));
  std::vector<Recorded> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# query\t", 0) == 0) recordedQuery = test::unescapeRecorded(line.substr(8));
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    EXPECT_EQ(f.size(), 4u) << line;
    if (f.size() == 4) rows.push_back({f[0], f[1], f[2], test::unescapeRecorded(f[3])});
  }
  return rows;
}

// The profile over ssh: TERM alone, with its entry where one is kept here.
TerminalProfile profileOverSsh(const std::string& term) {
  const bool kept = std::filesystem::exists(std::string(RUK_TERMINAL_TEST_DATA) + "/terminfo/" + term);
  return test::profileOf({{"TERM", term}}, kept ? term.c_str() : nullptr);
}

using test::modeName;

struct Expected {
  ColorMode overSsh;        // with only TERM from the environment, and the answers
  std::string shapeReset;   // what puts the cursor's shape back ("" where it is never changed)
  std::string colorReset;   // what puts its colour back ("" where it is never changed)
};

const std::string kOsc12 = "\x1b]12;";

// clang-format off
const std::map<std::string, Expected> kExpected = {
    // Shape and colour put back as the terminal reported them; where it reported neither, both
    // left as they are.
    {"xterm",          {ColorMode::TrueColor, "\x1b[2 q", kOsc12 + "rgb:0000/0000/0000\x07"}},
    {"rxvt-unicode",   {ColorMode::TrueColor, "", ""}},
    {"st",             {ColorMode::TrueColor, "", kOsc12 + "rgb:cccc/cccc/cccc\x07"}},
    {"kitty",          {ColorMode::TrueColor, "\x1b[1 q", kOsc12 + "rgb:cccc/cccc/cccc\x07"}},
    {"alacritty",      {ColorMode::TrueColor, "", kOsc12 + "rgb:0000/0000/0000\x07"}},
    {"konsole",        {ColorMode::TrueColor, "", ""}},
    {"xfce4-terminal", {ColorMode::TrueColor, "\x1b[0 q", ""}},  // VTE
    // Its cursor takes a colour only by its own OSC 5379, whose empty value is its own colour.
    {"mlterm",         {ColorMode::TrueColor, "", "\x1b]5379;cursor_bg_color=\x07\x1b]5379;cursor_fg_color=\x07"}},
    {"foot",           {ColorMode::TrueColor, "\x1b[2 q", ""}},
    // The multiplexers answer for themselves and pass 24-bit colour on only where the terminal
    // outside takes it: TERM's mode stands.
    {"tmux",           {ColorMode::Palette256, "", ""}},
    {"screen",         {ColorMode::Ansi16, "", ""}},
};
// clang-format on

TEST(TerminalAnswers, RecordedAnswersGiveEachTerminalItsColourModeAndCursor) {
  const std::vector<Recorded> rows = recording();
  EXPECT_EQ(recordedQuery, terminalQuestion(true, true, true)) << "recorded with another question";
  EXPECT_GE(rows.size(), 9u);
  for (const Recorded& r : rows) {
    SCOPED_TRACE(r.terminal + " " + r.version + " TERM=" + r.term);
    AnswerReader reader;
    reader.feed(r.answers);
    EXPECT_TRUE(reader.answered());
    EXPECT_EQ(reader.takeKeys(), "") << "an answer read as keys";
    TerminalProfile profile = profileOverSsh(r.term);
    const ColorMode fromTerm = profile.colorMode;
    applyAnswers(reader.answers(), {{"TERM", r.term}}, profile);
    EXPECT_GE(profile.colorMode, fromTerm) << "never lowered";
    const auto expected = kExpected.find(r.terminal);
    ASSERT_NE(expected, kExpected.end()) << "a terminal the table does not know";
    EXPECT_STREQ(modeName(profile.colorMode), modeName(expected->second.overSsh));
    EXPECT_EQ(profile.cursorUnderline.empty() ? "" : profile.cursorShapeReset, expected->second.shapeReset);
    EXPECT_EQ(profile.cursorColorPrefix.empty() ? "" : profile.cursorColorReset, expected->second.colorReset);
  }
}

TEST(TerminalAnswers, WhatEachAnswerSays) {
  AnswerReader reader;
  reader.feed("\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1bP1+r524742=38\x1b\\\x1bP0+r5463\x1b\\\x1bP1$r4 q\x1b\\"
              "\x1b]12;rgb:0000/ffff/0000\x07");
  EXPECT_FALSE(reader.answered());
  EXPECT_TRUE(reader.answering());
  reader.feed("\x1b[?62;c");
  TerminalAnswers want;
  want.version = "XTerm(379)";
  want.secondary = std::vector<int>{41, 379, 0};
  want.primary = "62;";
  want.directColor = {"RGB"};
  want.cursorStyle = 4;
  want.cursorColor = "rgb:0000/ffff/0000";
  EXPECT_EQ(reader.answers(), want);
  // Strings that are no answer of ours, or a refusal, say nothing and are no keys either.
  AnswerReader other;
  other.feed("\x1bP0$r\x1b\\\x1bPq#0;2;0;0;0\x1b\\\x1bP>|\x07" "bad\x1b\\\x1b]12;#00ff00\x07\x1b]12;rgb:0/0/0\x03\x07\x1b]12;rgb:0/0/0/0\x07"
             "\x1b[?1;2c");
  want = {};
  want.primary = "1;2";
  EXPECT_EQ(other.answers(), want);
  EXPECT_EQ(other.takeKeys(), "");
}

// What may be an answer is read through its end: a control byte inside it never acts, one too
// long is dropped whole, and only what stands outside the answers comes out as keys. The 8-bit
// controls begin answers too, also in UTF-8.
TEST(TerminalAnswers, ControlsInsideAnswersNeverActAndEightBitAnswersAreRead) {
  const std::string filler(300, 'x');
  struct Case {
    const char* what;
    std::string stream;
    std::string keys;
    std::optional<std::string> primary, version;
  };
  const Case cases[] = {
      {"Ctrl+C in a long string", "a\x1bP>|" + filler + "\x03" + filler + "\x1b\\b\x1b[?1c", "ab", "1", {}},
      {"Ctrl+Z in a long string", "\x1bP" + filler + "\x1a" "zz\x1b\\\x1b[?1c", "", "1", {}},
      {"Ctrl+C in a short one", "\x1bP>|XTerm\x03(1)\x1b\\\x1b[?1c", "", "1", {}},
      {"Ctrl+C in an answer's parameters", "\x1b[?6\x03" "4c" "k", "k", {}, {}},
      {"a long CSI", "\x1b[?" + std::string(400, '1') + "\x1a" "c" "k", "k", {}, {}},
      {"a long OSC", "\x1b]12;" + filler + "\x03\x07" "k", "k", {}, {}},
      {"8-bit", "\x90>|XTerm(379)\x9c\x9b?64;1c", "", "64;1", "XTerm(379)"},
      {"8-bit in UTF-8", "\xc2\x90>|XTerm(379)\xc2\x9c\xc2\x9b?64;1c", "", "64;1", "XTerm(379)"},
      {"an 8-bit key", "\x9b" "A\xc3\xa4\xc2\xa0", "\x1b[A\xc3\xa4\xc2\xa0", {}, {}},
  };
  for (const Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.stream.size(); cut += 7) {
      AnswerReader reader;
      reader.feed(c.stream.substr(0, cut));
      reader.feed(c.stream.substr(cut));
      reader.finish();
      EXPECT_EQ(reader.takeKeys(), c.keys) << c.what << ", cut at " << cut;
      EXPECT_EQ(reader.answers().primary, c.primary) << c.what;
      EXPECT_EQ(reader.answers().version, c.version) << c.what;
    }
  }
}

// However much floods in, what is kept stays within a few kilobytes.
TEST(TerminalAnswers, AFloodKeepsAFewKilobytesAtMost) {
  AnswerReader keys;
  for (int i = 0; i < 1000; ++i) keys.feed(std::string(4096, 'k'));
  EXPECT_EQ(keys.takeKeys().size(), AnswerReader::kMaxKeyBytes);
  AnswerReader string;
  string.feed("\x1bP");
  for (int i = 0; i < 1000; ++i) string.feed(std::string(4096, 's'));
  string.feed("\x1b\\k\x1b[?1c");
  EXPECT_EQ(string.takeKeys(), "k");
  EXPECT_TRUE(string.answered());
}

// Keys typed among the answers come out as they were typed, whatever the cuts between reads.
TEST(TerminalAnswers, KeysAmongTheAnswersKeepTheirOrderAcrossEveryCut) {
  const std::string answers[] = {"\x1bP>|foot(1.13.1)\x1b\\", "\x1b[>1;011301;0c", "\x1bP1$r2 q\x1b\\", "\x1b[?62;4;22c"};
  const std::string keys[] = {"a", "\x1b[A", "\xc3\xa4", "\x1b", "\r"};
  std::string stream;
  std::string typed;
  for (int i = 0; i < 4; ++i) {
    stream += keys[i] + answers[i];
    typed += keys[i];
  }
  stream += keys[4];
  typed += keys[4];
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    AnswerReader reader;
    reader.feed(stream.substr(0, cut));
    reader.feed(stream.substr(cut));
    reader.finish();
    EXPECT_EQ(reader.takeKeys(), typed) << "cut at " << cut;
    EXPECT_EQ(reader.answers().version, "foot(1.13.1)");
    EXPECT_EQ(reader.answers().cursorStyle, 2);
  }
}

// An answer that comes after the question has closed reaches the key decoder: it is dropped
// whole, never read as keys, also when it comes in pieces.
TEST(TerminalAnswers, LateAnswersAreDroppedWholeByTheKeyDecoder) {
  for (const Recorded& r : recording()) {
    for (std::size_t cut = 0; cut <= r.answers.size(); ++cut) {
      KeyDecoder decoder;
      decoder.feed("x");
      decoder.feed(r.answers.substr(0, cut));
      decoder.feed(r.answers.substr(cut));
      decoder.feed("y");
      std::string read;
      for (Key key; decoder.next(key);) read += key.kind == Key::Kind::Text ? key.text : "?";
      EXPECT_EQ(read, "xy") << r.terminal << ", cut at " << cut;
    }
  }
}

struct Asked {
  std::string keys;
  TerminalProfile profile;
  Duration took;
};

Asked ask(FakeTerminal& term, VirtualClock& clock, const Environment& env, TerminalProfile profile) {
  const Duration start = clock.now();
  std::string keys = askTerminal(term, clock, env, profile);
  return {keys, profile, clock.now() - start};
}

TEST(AskTerminal, NoAnswerWithinTheBoundLeavesTheModeFromTerm) {
  VirtualClock clock;
  FakeTerminal term(clock);
  term.typeAt(20ms, "q");
  term.typeAt(1s, "\x1b[?1;2c");  // too late
  const Environment env{{"TERM", "xterm-256color"}};
  TerminalProfile profile;
  profile.colorMode = ColorMode::Palette256;
  const Asked asked = ask(term, clock, env, profile);
  EXPECT_EQ(term.output, terminalQuestion(true, false, false));
  EXPECT_EQ(asked.took, kSilentBound);
  EXPECT_EQ(asked.profile.colorMode, ColorMode::Palette256);
  EXPECT_EQ(asked.keys, "q");
}

TEST(AskTerminal, KeysTypedBeforeAndDuringTheQuestionAreReadInOrder) {
  VirtualClock clock;
  FakeTerminal term(clock);
  term.typeAt(0ms, "1");                                         // typed before the game began
  term.typeAt(30ms, "\x1bP>|XTerm(379)\x1b\\" "2\x1b[>41;3");    // an answer begins: the bound grows
  term.typeAt(150ms, "79;0c\x1b[B\x1b[?64;1;2c" "3");
  const Environment env{{"TERM", "xterm"}};
  const Asked asked = ask(term, clock, env, TerminalProfile{});
  EXPECT_EQ(asked.took, 150ms) << "the closing answer ends the wait";
  EXPECT_EQ(asked.profile.colorMode, ColorMode::TrueColor);

  Console console(term, clock, asked.profile);
  console.typedBefore(asked.keys);
  term.typeAt(200ms, "4");
  std::string read;
  for (int i = 0; i < 5; ++i) read += console.waitKey();
  EXPECT_EQ(read, std::string("12\0P34", 6));
}

TEST(AskTerminal, AnAnswerHoldingCtrlCOrCtrlZNeitherBreaksNorStops) {
  VirtualClock clock;
  FakeTerminal term(clock);
  term.typeAt(10ms, "\x1bP>|" + std::string(300, 'x') + "\x03\x1a" "yy\x1b\\");
  term.typeAt(20ms, "\x1b[?64;1\x03;2c" "n\x1b[?64;1c");
  const Asked asked = ask(term, clock, {{"TERM", "xterm"}}, TerminalProfile{});
  EXPECT_EQ(asked.keys, "n");
  Console console(term, clock, asked.profile);
  console.typedBefore(asked.keys);
  EXPECT_EQ(console.waitKey(), "n");
  EXPECT_EQ(term.suspends, 0);
}

// The cursor after a typed name: put back as the terminal reported it, and where it reported
// nothing, never changed at all.
TEST(AskTerminal, TheCursorIsPutBackAsTheTerminalReportedItOrNeverChanged) {
  struct Case {
    std::string answers;
    std::vector<std::string> sent, notSent;
  };
  const Case cases[] = {
      {"\x1bP1$r6 q\x1b\\\x1b]12;rgb:0000/ffff/0000\x1b\\\x1b[?64c",
       {"\x1b[3 q", "\x1b]12;#FFFF55\a", "\x1b[6 q", "\x1b]12;rgb:0000/ffff/0000\a"}, {"\x1b]112", "\x1b[0 q"}},
      {"\x1b[?64c", {}, {" q", "\x1b]"}},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    FakeTerminal term(clock);
    term.typeAt(10ms, c.answers);
    const Asked asked = ask(term, clock, {{"TERM", "xterm"}}, test::xtermProfile());
    EXPECT_NE(term.output.find("\x1b]12;?"), std::string::npos) << "the colour asked";
    const std::size_t asking = term.output.size();
    Console console(term, clock, asked.profile);
    console.setColor(14);
    term.typeAt(50ms, "ok\r");
    EXPECT_EQ(console.readLine(), "ok");
    console.finish();
    const std::string out = term.output.substr(asking);
    for (const std::string& s : c.sent) EXPECT_NE(out.find(s), std::string::npos) << c.answers << ": " << s;
    for (const std::string& s : c.notSent) EXPECT_EQ(out.find(s), std::string::npos) << c.answers << ": " << s;
    // Put back on every way out: in what a signal's restore would send, until the line ends.
    EXPECT_EQ(term.restoreBytes.find(" q"), std::string::npos);
  }
}

TEST(AskTerminal, TheLinuxConsoleIsNotAsked) {
  VirtualClock clock;
  FakeTerminal term(clock);
  TerminalProfile profile;
  askTerminal(term, clock, {{"TERM", "linux"}}, profile);
  EXPECT_EQ(term.output, "");
}

}  // namespace
}  // namespace ruk
