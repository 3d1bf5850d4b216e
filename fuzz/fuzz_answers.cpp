// The reader of the terminal's answers at start, with the key decoder behind it: on any bytes cut
// into any two reads, the same answers and keys as in one, and never more than its bound of
// keys; keys typed among real answers come out exactly as typed, the answers exactly as given,
// also in their 8-bit forms (raw or in UTF-8); a string of any bytes too long to be an answer
// gives no key; and an answer that comes late, in any two pieces, is dropped whole by the key
// decoder, never read as keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "terminal/terminal_query.hpp"

namespace {

using ruk::AnswerReader;
using ruk::Key;

// Answers as real terminals sent them (tests/terminal/terminal_answers.tsv), one by one.
constexpr std::string_view kAnswers[] = {
    "\x1bP>|XTerm(379)\x1b\\", "\x1b[>41;379;0c", "\x1bP1$r2 q\x1b\\", "\x1b[>85;95;0c",
    "\x1bP>|kitty(0.26.5)\x1b\\", "\x1b[>1;4000;26c", "\x1bP0+r524742\x1b\\", "\x1bP0+r5463\x1b\\",
    "\x1bP1$r1 q\x1b\\", "\x1b[>0;1700;1c", "\x1bP>|Konsole 22.12.3\x1b\\", "\x1b[>65;7006;1c",
    "\x1bP1$r0 q\x1b\\", "\x1b[>24;279;0c", "\x1bP0+r\x1b\\", "\x1bP>|foot(1.13.1)\x1b\\",
    "\x1bP1+r524742=38\x1b\\", "\x1bP1+r5463\x1b\\", "\x1bP>|tmux 3.3a\x1b\\", "\x1b[>83;40900;0c",
    "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "\x1b[?1;2c", "\x1b[?6c", "\x1b[?62;c", "\x1b[?65;1;9c",
    "\x1b]12;rgb:0000/0000/0000\x07", "\x1b]12;rgb:cccc/cccc/cccc\x1b\\",
};

struct Read {
  std::string keys;
  ruk::TerminalAnswers answers;
  bool operator==(const Read&) const = default;
};

// `answer` with its 7-bit introducers and ST as 8-bit controls, raw or in UTF-8.
std::string eightBit(std::string_view answer, bool utf8) {
  std::string out;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const char next = i + 1 < answer.size() ? answer[i + 1] : '\0';
    if (answer[i] == '\x1b' && (next == '[' || next == 'P' || next == ']' || next == '\\')) {
      if (utf8) out += '\xc2';
      out += next == '[' ? '\x9b' : next == 'P' ? '\x90' : next == ']' ? '\x9d' : '\x9c';
      ++i;
    } else {
      out += answer[i];
    }
  }
  return out;
}

// Bytes that begin a sequence the reader reads as a possible answer.
bool introduces(char c) {
  const auto b = static_cast<unsigned char>(c);
  return c == '\x1b' || b == 0x90 || b == 0x9B || b == 0x9D || b == 0xC2;
}

Read readAll(const std::vector<std::string_view>& parts) {
  AnswerReader reader;
  for (std::string_view part : parts) reader.feed(part);
  reader.finish();
  return {reader.takeKeys(), reader.answers()};
}

std::vector<Key> decode(ruk::KeyDecoder& decoder) {
  std::vector<Key> keys;
  for (Key key; decoder.next(key);) keys.push_back(key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::size_t cut = in.ConsumeIntegral<std::uint16_t>();
  const std::size_t late = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kAnswers) - 1);
  const std::size_t lateCut = in.ConsumeIntegral<std::uint8_t>();
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  // Any bytes: where the reads cut them changes nothing, and the keys stay within the bound.
  const std::string_view all = bytes;
  const std::size_t at = std::min(cut, all.size());
  const Read whole = readAll({all});
  if (whole != readAll({all.substr(0, at), all.substr(at)})) std::abort();
  if (whole.keys.size() > AnswerReader::kMaxKeyBytes) std::abort();

  // Keys (the bytes that begin no sequence) among real answers, one answer behind each byte
  // the input marks, in reads of any cut; each answer as sent, raw 8-bit or in UTF-8 as the
  // input's bits choose.
  std::string typed, stream;
  AnswerReader expected;
  std::size_t next = 0;
  for (const char c : bytes) {
    if (introduces(c)) continue;
    typed += c;
    stream += c;
    const auto b = static_cast<unsigned char>(c);
    if ((b & 7) == 0) {
      const std::string_view answer = kAnswers[next++ % std::size(kAnswers)];
      stream += (b & 0x18) == 0x08 ? eightBit(answer, false) : (b & 0x18) == 0x10 ? eightBit(answer, true)
                                                                                     : std::string(answer);
      expected.feed(answer);
    }
  }
  const std::string_view s = stream;
  const std::size_t sAt = std::min(cut, s.size());
  const Read got = readAll({s.substr(0, sAt), s.substr(sAt)});
  if (got.keys != typed.substr(0, AnswerReader::kMaxKeyBytes) || got.answers != expected.answers()) std::abort();

  // A string too long to be an answer, of any bytes but the Esc that would end it: no key of it
  // comes out, whatever controls it holds, and the keys after it do.
  std::string body;
  for (const char c : bytes) {
    if (c != '\x1b') body += c;
  }
  body.resize(std::max(body.size(), AnswerReader::kMaxAnswerBytes + 1), 'x');
  const std::string longString = "\x1bP" + body + "\x1b\\k";
  const std::string_view l = longString;
  const std::size_t lAt = std::min(cut, l.size());
  if (readAll({l.substr(0, lAt), l.substr(lAt)}).keys != "k") std::abort();

  // A late answer after whatever keys: the decoder gives the keys alone.
  ruk::KeyDecoder alone, withAnswer;
  alone.feed(typed);
  alone.expire();
  withAnswer.feed(typed);
  withAnswer.expire();
  const std::string_view answer = kAnswers[late];
  const std::size_t aAt = std::min(lateCut, answer.size());
  withAnswer.feed(answer.substr(0, aAt));
  withAnswer.feed(answer.substr(aAt));
  if (decode(alone) != decode(withAnswer) || withAnswer.pending()) std::abort();
  return 0;
}
