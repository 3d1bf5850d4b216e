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
};

// clang-format off
const std::map<std::string, Expected> kExpected = {
    {"xterm",          {ColorMode::TrueColor, "\x1b[2 q"}},  // its own style, as it reported it
    {"rxvt-unicode",   {ColorMode::TrueColor, "\x1b[2 q"}},
    {"st",             {ColorMode::TrueColor, "\x1b[2 q"}},
    {"kitty",          {ColorMode::TrueColor, "\x1b[1 q"}},
    {"alacritty",      {ColorMode::TrueColor, "\x1b[0 q"}},
    {"konsole",        {ColorMode::TrueColor, "\x1b[0 q"}},
    {"xfce4-terminal", {ColorMode::TrueColor, "\x1b[0 q"}},  // VTE
    {"mlterm",         {ColorMode::Palette256, ""}},          // its 24-bit colour is a palette of 256
    {"foot",           {ColorMode::TrueColor, "\x1b[2 q"}},
    // The multiplexers answer for themselves and pass 24-bit colour on only where the terminal
    // outside takes it: TERM's mode stands.
    {"tmux",           {ColorMode::Palette256, "\x1b[0 q"}},
    {"screen",         {ColorMode::Ansi16, ""}},
};
// clang-format on

TEST(TerminalAnswers, RecordedAnswersGiveEachTerminalItsColourMode) {
  const std::vector<Recorded> rows = recording();
  EXPECT_EQ(recordedQuery, terminalQuestion(true, true)) << "recorded with another question";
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
    EXPECT_EQ(profile.cursorShapeReset, expected->second.shapeReset);
  }
}

TEST(TerminalAnswers, WhatEachAnswerSays) {
  AnswerReader reader;
  reader.feed("\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c\x1bP1+r524742=38\x1b\\\x1bP0+r5463\x1b\\\x1bP1$r4 q\x1b\\");
  EXPECT_FALSE(reader.answered());
  EXPECT_TRUE(reader.answering());
  reader.feed("\x1b[?62;c");
  TerminalAnswers want;
  want.version = "XTerm(379)";
  want.secondary = std::vector<int>{41, 379, 0};
  want.primary = "62;";
  want.directColor = {"RGB"};
  want.cursorStyle = 4;
  EXPECT_EQ(reader.answers(), want);
  // Strings that are no answer of ours, or a refusal, say nothing and are no keys either.
  AnswerReader other;
  other.feed("\x1bP0$r\x1b\\\x1bPq#0;2;0;0;0\x1b\\\x1bP>|\x07" "bad\x1b\\\x1b[?1;2c");
  want = {};
  want.primary = "1;2";
  EXPECT_EQ(other.answers(), want);
  EXPECT_EQ(other.takeKeys(), "");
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
  EXPECT_EQ(term.output, terminalQuestion(true, false));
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

TEST(AskTerminal, TheLinuxConsoleIsNotAsked) {
  VirtualClock clock;
  FakeTerminal term(clock);
  TerminalProfile profile;
  askTerminal(term, clock, {{"TERM", "linux"}}, profile);
  EXPECT_EQ(term.output, "");
}

}  // namespace
}  // namespace ruk
