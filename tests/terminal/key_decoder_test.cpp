#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.hpp"

namespace ruk {

// Readable failures: the key text with its bytes spelled out.
void PrintTo(const Key& key, std::ostream* os) {
  switch (key.kind) {
    case Key::Kind::Break: *os << "Break"; return;
    case Key::Kind::Suspend: *os << "Suspend"; return;
    case Key::Kind::Unmappable: *os << "Unmappable"; return;
    case Key::Kind::Text: break;
  }
  *os << "Text\"";
  for (unsigned char c : key.text) {
    if (c >= 0x20 && c < 0x7F) {
      *os << c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      *os << "\\x" << kHex[c >> 4] << kHex[c & 15];
    }
  }
  *os << '"';
}

namespace {

using namespace std::literals;
using Keys = std::vector<Key>;

Key text(std::string_view t) { return {Key::Kind::Text, std::string(t)}; }
const Key kBreak{Key::Kind::Break, ""};
const Key kSuspend{Key::Kind::Suspend, ""};
const Key kUnmappable{Key::Kind::Unmappable, ""};
const Key kEscKey = text("\x1b");
const Key kUp = text("\0H"sv);

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  for (Key key; decoder.next(key);) keys.push_back(key);
  return keys;
}

Keys decodeWhole(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  return drain(decoder);
}

Keys decodeByteByByte(std::string_view bytes) {
  KeyDecoder decoder;
  Keys keys;
  for (char c : bytes) {
    decoder.feed(std::string_view(&c, 1));
    for (const Key& k : drain(decoder)) keys.push_back(k);
  }
  return keys;
}

struct Case {
  std::string_view input;
  Keys keys;
};

struct Family {
  std::string name;
  std::vector<Case> cases;
  bool complete = true;  // no input ends in a cut-off character that waits for the timeout
};

// Terminal input and the console's key text, by the terminal that sends it. The first groups
// are the reference table; the rest are the modified keys, the bytes that make no key, and
// sequences cut short by another key.
const std::vector<Family>& families() {
  static const std::vector<Family> kFamilies = {
      {"xterm",
       {
           {"\x1b[A", {kUp}},
           {"\x1bOA", {kUp}},
           {"\x1b[B", {text("\0P"sv)}},
           {"\x1bOB", {text("\0P"sv)}},
           {"\x1b[D", {text("\0K"sv)}},
           {"\x1bOD", {text("\0K"sv)}},
           {"\x1b[C", {text("\0M"sv)}},
           {"\x1bOC", {text("\0M"sv)}},
           {"\x1b[H", {text("\0G"sv)}},
           {"\x1bOH", {text("\0G"sv)}},
           {"\x1b[F", {text("\0O"sv)}},
           {"\x1bOF", {text("\0O"sv)}},
           {"\x1b[2~", {text("\0R"sv)}},
           {"\x1b[3~", {text("\0S"sv)}},
           {"\x1b[1;5F", {text("\0u"sv)}},
           {"\x1b[5~", {text("\0I"sv)}},
           {"\x1b[6~", {text("\0Q"sv)}},
           {"\x1bOP", {text("\0;"sv)}},
           {"\x1bOQ", {text("\0<"sv)}},
           {"\x1bOR", {text("\0="sv)}},
           {"\x1bOS", {text("\0>"sv)}},
           {"\x1b[15~", {text("\0?"sv)}},
           {"\x1b[17~", {text("\0@"sv)}},
           {"\x1b[18~", {text("\0A"sv)}},
           {"\x1b[19~", {text("\0B"sv)}},
           {"\x1b[20~", {text("\0C"sv)}},
           {"\x1b[21~", {text("\0D"sv)}},
           {"\x1b[23~", {text("\0\x85"sv)}},
           {"\x1b[24~", {text("\0\x86"sv)}},
           {"\x1b[Z", {text("\0\x0F"sv)}},
           {"\x1bOM", {text("\r")}},
           // Shift+F1: the game has no use for it; it comes as one extended key, never as text.
           {"\x1b[1;2P", {text("\0T"sv)}},
       }},
      {"VT220, tmux, screen",
       {
           {"\x1b[1~", {text("\0G"sv)}},
           {"\x1b[4~", {text("\0O"sv)}},
           {"\x1b[4;5~", {text("\0u"sv)}},
       }},
      {"rxvt",
       {
           {"\x1b[7~", {text("\0G"sv)}},
           {"\x1b[8~", {text("\0O"sv)}},
           {"\x1b[8^", {text("\0u"sv)}},
           {"\x1b[11~", {text("\0;"sv)}},
           {"\x1b[12~", {text("\0<"sv)}},
           {"\x1b[13~", {text("\0="sv)}},
           {"\x1b[14~", {text("\0>"sv)}},
       }},
      {"st, default mode",
       {
           {"\x1b[P", {text("\0S"sv)}},   // Delete
           {"\x1b[4h", {text("\0R"sv)}},  // Insert
           {"\x1b[J", {text("\0u"sv)}},   // Ctrl+End
           {"\x1b[2J", {text("\0G"sv)}},  // Shift+Home, read as Home
           {"\x1b[K", {text("\0O"sv)}},   // Shift+End, read as End
       }},
      {"Linux console",
       {
           {"\x1b[[A", {text("\0;"sv)}},
           {"\x1b[[B", {text("\0<"sv)}},
           {"\x1b[[C", {text("\0="sv)}},
           {"\x1b[[D", {text("\0>"sv)}},
           {"\x1b[[E", {text("\0?"sv)}},
       }},
      {"control bytes",
       {
           {"\r", {text("\r")}},
           {"\n", {text("\r")}},
           {"\x7f", {text("\b")}},
           {"\x08", {text("\b")}},
           {"\t", {text("\t")}},
           {"\x03", {kBreak}},
           {"\x1a", {kSuspend}},
           {"\r\n", {text("\r")}},  // one Enter, not two
           {"\r\r", {text("\r"), text("\r")}},
           {"\n\n", {text("\r"), text("\r")}},
           {"\0"sv, {text("\0\x03"sv)}},  // Ctrl+@, as the PC reads Ctrl+2
           {"\x01", {text("\x01")}},
           {"\x1c", {text("\x1c")}},
       }},
      {"UTF-8",
       {
           {"\xc3\xa4", {text("\x84")}},
           {"\xc3\xb6", {text("\x94")}},
           {"\xc3\x84", {text("\x8e")}},
           {"\xc3\x96", {text("\x99")}},
           {"\xe2\x96\x88", {text("\xdb")}},
           {"\xe2\x82\xac", {kUnmappable}},      // €
           {"\xf0\x9f\x98\x80", {kUnmappable}},  // an emoji
           // The glyphs of control bytes (♪ 0x0D, ← 0x1B) must not act as Enter or Esc.
           {"\xe2\x99\xaa", {kUnmappable}},
           {"\xe2\x86\x90", {kUnmappable}},
           {"\xff", {}},
           {"\x1b[99~", {}},
       }},
      {"modified keys",
       {
           {"\x1b[1;5A", {text("\0\x8d"sv)}},
           {"\x1b[1;5B", {text("\0\x91"sv)}},
           {"\x1b[1;5D", {text("\0s"sv)}},
           {"\x1b[1;5C", {text("\0t"sv)}},
           {"\x1b[1;5H", {text("\0w"sv)}},
           {"\x1b[1;2A", {kUp}},                 // Shift+Up reads as Up
           {"\x1b[1;3A", {text("\0\x98"sv)}},    // Alt+Up
           {"\x1b[1;9A", {text("\0\x98"sv)}},    // Meta+Up, as Alt
           {"\x1b[1;7F", {text("\0u"sv)}},       // Ctrl+Alt+End: Ctrl wins
           {"\x1b[5A", {text("\0\x8d"sv)}},      // old xterm: the modifier alone
           {"\x1b[3;5~", {text("\0\x93"sv)}},
           {"\x1b[5;5~", {text("\0\x84"sv)}},
           {"\x1b[6;5~", {text("\0v"sv)}},
           {"\x1b[15;5~", {text("\0b"sv)}},      // Ctrl+F5
           {"\x1b[24;2~", {text("\0\x88"sv)}},   // Shift+F12
           {"\x1bO2P", {text("\0T"sv)}},         // old xterm Shift+F1
           {"\x1b[7^", {text("\0w"sv)}},         // rxvt Ctrl+Home
           {"\x1b[7$", {text("\0G"sv)}},         // rxvt Shift+Home
           {"\x1b[8$", {text("\0O"sv)}},
           {"\x1b[3@", {text("\0\x93"sv)}},      // rxvt Ctrl+Shift+Delete
           {"\x1b[11^", {text("\0^"sv)}},        // rxvt Ctrl+F1
           {"\x1b[25~", {text("\0V"sv)}},        // Linux console, rxvt Shift+F3
           {"\x1b[34~", {text("\0]"sv)}},        // Shift+F10
           {"\x1b[a", {kUp}},                    // rxvt Shift+Up
           {"\x1bOa", {text("\0\x8d"sv)}},       // rxvt Ctrl+Up
           {"\x1bOd", {text("\0s"sv)}},
           {"\x1b\x1b[A", {text("\0\x98"sv)}},   // rxvt Alt+Up
           {"\x1b\x1bOD", {text("\0\x9b"sv)}},
           {"\x1bOq", {text("1")}},              // application keypad digits
           {"\x1bOu", {text("5")}},
           {"\x1bOk", {text("+")}},
       }},
      {"dropped whole",
       {
           {"\x1b[200~", {}},  // bracketed paste markers
           {"\x1b[201~", {}},
           {"\x1b[200~hi\r\x1b[201~", {text("h"), text("i"), text("\r")}},
           {"\x1b[I", {}},  // focus in and out
           {"\x1b[O", {}},
           {"\x1b[M !!", {}},  // X10 mouse, its raw bytes high or control-like too
           {"\x1b[M\xff\xc3\x1b", {}},
           {"\x1b[<0;10;20M", {}},  // SGR mouse
           {"\x1b[<0;10;20m", {}},
           {"\x1b]11;rgb:0000/0000/0000\x07", {}},  // OSC answers, BEL or ST ended
           {"\x1b]0;ti\xc3\xa4tle\x1b\\", {}},
           {"\x1bPdcs\x1b\\", {}},
           {"\x1b_apc\x1b\\", {}},
           {"\x1b^pm\x1b\\", {}},
           {"\x1bXsos\x1b\\", {}},
           {"\x1b[?1;2c", {}},  // device attributes
           {"\x1b[1;2$y", {}},
           {"\x1b[27;5;13~", {}},  // modifyOtherKeys
           {"\x1b[97;5u", {}},     // CSI u
           {"\x1b[3 q", {}},
           {"\x1b[?1049h", {}},
           {"\x1b[E", {}},  // keypad 5
           {"\x1bOE", {}},
           {"\x1bOz", {}},
           {"\x1b[[Z", {}},
           {"\x1b[1;99A", {}},  // no such modifier
           {"\x1b[1;5;5;5;5A", {}},
           {"\x1b[12;3;4~", {}},
           {"\x1bx", {}},  // Alt+key: no use in the game, and no Esc either
           {"\x1b\x7f", {}},
           {"\x1b\xc3\xa4", {}},
       }},
      {"cut short",
       {
           {"\x1b[1;5\x03", {kBreak}},  // the break acts even inside a sequence
           {"\x1b]title\x03", {kBreak}},
           {"\x1b]title\x1b\x03", {kBreak}},
           {"\x1b[\x1a", {kSuspend}},
           {"\x1bO\r", {text("\r")}},
           {"\x1b[1\x1b[A", {kUp}},  // Esc starts a new sequence
           {"\x1b]x\x1b[A", {kUp}},
           {"\x1b\x03", {kEscKey, kBreak}},
           {"\x1b\r", {kEscKey, text("\r")}},
           {"\x1b[\xc3\xa4", {text("\x84")}},
           {"ab\x1b[Acd", {text("a"), text("b"), kUp, text("c"), text("d")}},
       }},
      {"invalid UTF-8",
       {
           {"\x80", {}},  // stray continuation bytes
           {"\xbf\xbf", {}},
           {"\xc0\xaf", {}},  // overlong '/'
           {"\xc1\xbf", {}},
           {"\xe0\x80\xaf", {}},
           {"\xf0\x80\x80\xaf", {}},
           {"\xed\xa0\x80", {}},  // a surrogate
           {"\xf4\x90\x80\x80", {}},  // above U+10FFFF
           {"\xf5\x80\x80\x80", {}},
           {"\xfe", {}},
           {"\xc3", {}},  // truncated, then the next key
           {"\xe2\x82", {}},
           {"\xf0\x9f\x98", {}},
           {"\xc3\xc3\xa4", {text("\x84")}},
           {"\xe2\x82\x1b[A", {kUp}},
           {"\xc3\r", {text("\r")}},
       },
       false},
  };
  return kFamilies;
}

void PrintTo(const Family& family, std::ostream* os) { *os << family.name; }

class KeyTable : public ::testing::TestWithParam<Family> {};

TEST_P(KeyTable, EachInputGivesItsKeys) {
  for (const Case& c : GetParam().cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    KeyDecoder decoder;
    decoder.feed(c.input);
    if (GetParam().complete) {
      EXPECT_FALSE(decoder.pending()) << "a whole key must not wait for the timeout";
    } else {
      decoder.expire();  // a cut-off character is dropped, not leaked
    }
    EXPECT_EQ(drain(decoder), c.keys);
  }
}

TEST_P(KeyTable, NothingLeaksIntoTheKeyThatFollows) {
  for (const Case& c : GetParam().cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    Keys expected = c.keys;
    expected.push_back(text("z"));
    EXPECT_EQ(decodeWhole(std::string(c.input) + "z"), expected);
  }
}

TEST_P(KeyTable, FedByteByByteGivesTheSameKeys) {
  for (const Case& c : GetParam().cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    const std::string input = std::string(c.input) + "z";
    EXPECT_EQ(decodeByteByByte(input), decodeWhole(input));
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyTable, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& family) {
                           std::string name;
                           for (char c : family.param.name) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

TEST(KeyDecoder, OneStreamOfEveryInputGivesEveryKeyInOrder) {
  std::string stream;
  Keys expected;
  for (const Family& family : families()) {
    for (const Case& c : family.cases) {
      stream += c.input;
      stream += '.';
      expected.insert(expected.end(), c.keys.begin(), c.keys.end());
      expected.push_back(text("."));
    }
  }
  EXPECT_EQ(decodeWhole(stream), expected);
  EXPECT_EQ(decodeByteByByte(stream), expected);
}

// In an 8-bit set every byte is a character of its own: 0xE4 is ä, never a UTF-8 lead byte,
// and the C1 controls 0x80–0x9F are no characters at all.
TEST(KeyDecoder, AnEightBitSetReadsEachByteAsItsCharacter) {
  struct EightBitCase {
    Charset charset;
    std::string_view input;
    Keys keys;
  };
  const EightBitCase cases[] = {
      {Charset::Latin1, "P\xE4\xE4", {text("P"), text("\x84"), text("\x84")}},
      {Charset::Latin1, "\xC4\xD6\xF6\xBD", {text("\x8E"), text("\x99"), text("\x94"), text("\xAB")}},
      {Charset::Latin1, "\xC3\xA4", {kUnmappable, kUnmappable}},  // Ã and ¤: UTF-8 ä read as Latin-1
      {Charset::Latin1, "\x9B" "A\x8FP", {kUp, text("\0;"sv)}},  // 8-bit CSI and SS3
      {Charset::Latin1, "\x84\x85\x9C", {}},
      {Charset::Latin1, "\x9D" "0;\xE4\x07\x90q\x9C", {}},  // an OSC and a DCS, skipped whole
      {Charset::Latin1, "\x1b\xE4", {}},  // Alt+ä
      {Charset::Latin9, "\xE4\xBD\xA4", {text("\x84"), kUnmappable, kUnmappable}},  // œ and € have no byte
      {Charset::Ascii, "\xE4", {kUnmappable}},
  };
  for (const EightBitCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.input)));
    KeyDecoder whole(c.charset);
    whole.feed(std::string(c.input) + "z");
    EXPECT_FALSE(whole.pending());
    Keys expected = c.keys;
    expected.push_back(text("z"));
    EXPECT_EQ(drain(whole), expected);
    KeyDecoder byByte(c.charset);
    Keys keys;
    for (char ch : std::string(c.input) + "z") {
      byByte.feed(std::string_view(&ch, 1));
      for (const Key& k : drain(byByte)) keys.push_back(k);
    }
    EXPECT_EQ(keys, expected);
  }
}

TEST(KeyDecoder, LoneEscIsAKeyOnlyAfterTheTimeout) {
  KeyDecoder decoder;
  decoder.feed("\x1b");
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(drain(decoder), Keys{});
  decoder.expire();
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(drain(decoder), Keys{kEscKey});
  decoder.feed("[A");  // after the timeout these are plain keys
  EXPECT_EQ(drain(decoder), (Keys{text("["), text("A")}));
}

TEST(KeyDecoder, EscEsc) {
  KeyDecoder decoder;
  decoder.feed("\x1b\x1b");
  EXPECT_TRUE(decoder.pending()) << "Esc Esc [ A would be Alt+Up";
  decoder.expire();
  EXPECT_EQ(drain(decoder), (Keys{kEscKey, kEscKey}));

  decoder.feed("\x1b\x1b\x1b");
  decoder.expire();
  EXPECT_EQ(drain(decoder), (Keys{kEscKey, kEscKey, kEscKey}));

  decoder.feed("\x1b\x1b\r");
  EXPECT_EQ(drain(decoder), (Keys{kEscKey, kEscKey, text("\r")}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, ExpireDropsEveryOtherIncompleteSequence) {
  for (std::string_view cut : {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b[M!", "\x1b]0;title", "\x1bPx\x1b",
                               "\xc3", "\xf0\x9f\x98", "\x1b\xc3"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(cut)));
    KeyDecoder decoder;
    decoder.feed(cut);
    EXPECT_TRUE(decoder.pending());
    decoder.expire();
    EXPECT_FALSE(decoder.pending());
    decoder.feed("z");
    EXPECT_EQ(drain(decoder), Keys{text("z")});
  }
}

TEST(KeyDecoder, ExpireWithNothingPendingChangesNothing) {
  KeyDecoder decoder;
  decoder.feed("a\r");
  decoder.expire();
  decoder.feed("\n");  // still the same Enter as the CR
  EXPECT_EQ(drain(decoder), (Keys{text("a"), text("\r")}));
}

TEST(KeyDecoder, ClearDropsKeysAndPartialSequences) {
  KeyDecoder decoder;
  decoder.feed("ab\x1b[1;");
  decoder.clear();
  EXPECT_FALSE(decoder.pending());
  decoder.feed("5A");
  EXPECT_EQ(drain(decoder), (Keys{text("5"), text("A")}));
}

TEST(KeyDecoder, EndlessSequencesStayBounded) {
  constexpr std::size_t kGarbage = 200000;
  for (std::string_view start : {"\x1b[", "\x1b[<", "\x1bO", "\x1b]", "\x1bP"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(start)));
    KeyDecoder decoder;
    decoder.feed(start);
    const std::string chunk(1000, '1');
    for (std::size_t fed = 0; fed < kGarbage; fed += chunk.size()) {
      decoder.feed(chunk);
      ASSERT_LE(decoder.heldSequenceBytes(), KeyDecoder::kMaxSequenceBytes);
    }
    EXPECT_TRUE(decoder.pending());
    EXPECT_EQ(drain(decoder), Keys{}) << "nothing of it leaks";
    decoder.expire();
    decoder.feed("z");
    EXPECT_EQ(drain(decoder), Keys{text("z")});
  }
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedThroughItsFinalByte) {
  const std::string longCsi = "\x1b[" + std::string(500, '1') + ";5A";
  EXPECT_EQ(decodeWhole(longCsi + "z"), Keys{text("z")});
  EXPECT_EQ(decodeByteByByte(longCsi + "z"), Keys{text("z")});
  const std::string longOsc = "\x1b]" + std::string(5000, 'x') + "\x07";
  EXPECT_EQ(decodeWhole(longOsc + "z"), Keys{text("z")});
}

TEST(KeyDecoder, SequencesTaughtByATerminalsEntryAreReadWhereItReadsNothingItself) {
  KeyDecoder decoder;
  decoder.addKeys({{"\x1b[9z", "\0S"s},    // a CSI it would drop
                   {"\x1bOz", "\0G"s},     // an SS3 it would drop
                   {"\x1b" "A", "\0H"s},   // VT52's Up, otherwise Alt+A
                   {"\x1b[3~", "\0H"s}});  // Delete everywhere: it stays Delete
  const std::string input =
      "\x1b[9z" "\x1bOz" "\x1b" "A" "\x1b[3~"
      "\x1b\x1b[9z"  // behind a meta Esc it is Alt+something: no key
      "\x1b[9;2z"     // other parameters are another sequence
      "\x1b" "B" "z";
  const Keys expected = {text("\0S"sv), text("\0G"sv), kUp, text("\0S"sv), text("z")};
  EXPECT_EQ((decoder.feed(input), drain(decoder)), expected);
  for (char c : input) decoder.feed(std::string_view(&c, 1));
  EXPECT_EQ(drain(decoder), expected) << "byte by byte";
}

// The decoder under the console: the lone-Esc timeout is measured on the console's clock.
TEST(ConsoleKeys, ASequenceSplitAcrossReadsWithinTheTimeoutIsOneKey) {
  test::Harness h;
  h.term.typeAt(0ms, "\x1b");
  h.term.typeAt(10ms, "[1;5");
  h.term.typeAt(20ms, "F");
  EXPECT_EQ(h.console.waitKey(), "\0u"s);
}

TEST(ConsoleKeys, EscThenAKeyAfterTheTimeoutAreTwoKeys) {
  test::Harness h;
  h.term.typeAt(0ms, "\x1b");
  h.term.typeAt(40ms, "[A");
  EXPECT_EQ(h.console.waitKey(), "\x1b");
  EXPECT_EQ(h.console.waitKey(), "[");
  EXPECT_EQ(h.console.waitKey(), "A");
}

TEST(ConsoleKeys, CrLfInTwoReadsIsOneEnterAndUnmappableIsNoKey) {
  test::Harness h;
  h.term.type("\r");
  h.term.type("\n\xe2\x82\xac");
  h.term.type("y");
  EXPECT_EQ(h.console.waitKey(), "\r");
  EXPECT_EQ(h.console.waitKey(), "y");
}

}  // namespace
}  // namespace ruk
