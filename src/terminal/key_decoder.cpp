#include "terminal/key_decoder.hpp"

#include <array>
#include <optional>
#include <utility>

#include "base/cp437.hpp"
#include "base/hot_path.hpp"

namespace ruk {

namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDel = 0x7F;
// C1 controls as single bytes, which 8-bit sets keep apart from their characters.
constexpr std::uint8_t kDcs8 = 0x90;
constexpr std::uint8_t kSs38 = 0x8F;
constexpr std::uint8_t kSos8 = 0x98;
constexpr std::uint8_t kCsi8 = 0x9B;
constexpr std::uint8_t kSt8 = 0x9C;
constexpr std::uint8_t kOsc8 = 0x9D;
constexpr std::uint8_t kPm8 = 0x9E;
constexpr std::uint8_t kApc8 = 0x9F;
constexpr std::uint8_t kMouseReportBytes = 3;  // X10 report: button, column, row

// Modifier bits as xterm encodes them: the parameter is 1 + the bits.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;
constexpr int kMaxModifierParam = 16;
constexpr int kParamCeiling = 100000;  // larger numbers name no key; stop them overflowing

enum class Ext { Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown, F1 };
constexpr int kFunctionKeys = 12;
constexpr std::size_t kExtCount = static_cast<std::size_t>(Ext::F1) + kFunctionKeys;

constexpr Ext functionKey(int n) { return static_cast<Ext>(static_cast<int>(Ext::F1) + n - 1); }

// The PC scan codes of an extended key: alone, with Shift, with Ctrl, with Alt.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ScanCodes, kExtCount> kScanCodes = {{
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x49, 0x49, 0x84, 0x99},  // Page Up
    {0x51, 0x51, 0x76, 0xA1},  // Page Down
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},  // F1-F10
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
}};

constexpr std::string_view kShiftTab{"\0\x0F", 2};

std::string extendedText(Ext key, int mods) {
  const ScanCodes& codes = kScanCodes[static_cast<std::size_t>(key)];
  std::uint8_t code = codes.plain;
  if (mods & kCtrl) {
    code = codes.ctrl;
  } else if (mods & (kAlt | kMeta)) {
    code = codes.alt;
  } else if (mods & kShift) {
    code = codes.shift;
  }
  return std::string{'\0', static_cast<char>(code)};
}

struct NumberedKey {
  Ext key;
  int mods;
};

// "Esc [ n ~": VT220 and xterm numbers, rxvt Home/End 7/8 and Shift+F3..F10 as 25..34 (the
// Linux console and rxvt send Shift+F1/F2 as F11/F12, which cannot be told apart).
std::optional<NumberedKey> numberedKey(int n) {
  switch (n) {
    case 1: case 7: return NumberedKey{Ext::Home, 0};
    case 2: return NumberedKey{Ext::Insert, 0};
    case 3: return NumberedKey{Ext::Delete, 0};
    case 4: case 8: return NumberedKey{Ext::End, 0};
    case 5: return NumberedKey{Ext::PageUp, 0};
    case 6: return NumberedKey{Ext::PageDown, 0};
    case 11: case 12: case 13: case 14: case 15: return NumberedKey{functionKey(n - 10), 0};
    case 17: case 18: case 19: case 20: case 21: return NumberedKey{functionKey(n - 11), 0};
    case 23: case 24: return NumberedKey{functionKey(n - 12), 0};
    case 25: case 26: return NumberedKey{functionKey(n - 22), kShift};
    case 28: case 29: return NumberedKey{functionKey(n - 23), kShift};
    case 31: case 32: case 33: case 34: return NumberedKey{functionKey(n - 24), kShift};
    default: return std::nullopt;
  }
}

// The final letter of "Esc [ 1 ; m X" and "Esc O X".
std::optional<Ext> letterKey(std::uint8_t final) {
  switch (final) {
    case 'A': return Ext::Up;
    case 'B': return Ext::Down;
    case 'C': return Ext::Right;
    case 'D': return Ext::Left;
    case 'H': return Ext::Home;
    case 'F': return Ext::End;
    case 'P': case 'Q': case 'R': case 'S': return functionKey(final - 'P' + 1);
    default: return std::nullopt;
  }
}

// rxvt's lower-case arrows: Shift with "Esc [", Ctrl with "Esc O".
std::optional<Ext> rxvtArrow(std::uint8_t final) {
  switch (final) {
    case 'a': return Ext::Up;
    case 'b': return Ext::Down;
    case 'c': return Ext::Right;
    case 'd': return Ext::Left;
    default: return std::nullopt;
  }
}

// Application keypad keys ("Esc O p" is keypad 0): the character on the key.
std::optional<char> keypadCharacter(std::uint8_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return std::nullopt;
  }
}

struct Params {
  static constexpr int kMax = 4;
  std::array<int, kMax> values{};
  int count = 0;
};

// Plain numeric parameters "n;m"; anything else (private markers, sub-parameters,
// intermediates) belongs to no key.
std::optional<Params> parseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == Params::kMax) return std::nullopt;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.values[static_cast<std::size_t>(p.count - 1)];
      if (v < kParamCeiling) v = v * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// xterm's modifier parameter as bits; 0 and 1 mean none.
std::optional<int> modifierBits(int param) {
  if (param <= 1) return 0;
  if (param > kMaxModifierParam) return std::nullopt;
  return param - 1;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// st's keys in its default mode, written as the editing commands they stand for: Delete
// "Esc [ P", Insert "Esc [ 4 h", Ctrl+End "Esc [ J", Shift+Home "Esc [ 2 J", Shift+End "Esc [ K".
std::optional<std::string> editingCommandKey(const Params& p, std::uint8_t final, int alt) {
  const int first = p.values[0];
  if (final == 'P' && p.count == 0) return extendedText(Ext::Delete, alt);
  if (final == 'h' && p.count == 1 && first == 4) return extendedText(Ext::Insert, alt);
  if (final == 'J' && p.count == 0) return extendedText(Ext::End, kCtrl | alt);
  if (final == 'J' && p.count == 1 && first == 2) return extendedText(Ext::Home, kShift | alt);
  if (final == 'K' && p.count == 0) return extendedText(Ext::End, kShift | alt);
  return std::nullopt;
}

// The key of "Esc [ params final"; `meta` when it came after an extra Esc (rxvt's Alt).
std::optional<std::string> csiKey(std::string_view params, std::uint8_t final, bool meta) {
  const std::optional<Params> p = parseParams(params);
  if (!p) return std::nullopt;
  const int alt = meta ? kAlt : 0;
  const int first = p->values[0];
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int allowed = final == '~' ? 2 : 1;
    if (p->count < 1 || p->count > allowed) return std::nullopt;
    const std::optional<NumberedKey> key = numberedKey(first);
    if (!key) return std::nullopt;
    std::optional<int> mods = 0;
    if (final == '~' && p->count == 2) mods = modifierBits(p->values[1]);
    if (final == '$') mods = kShift;
    if (final == '^') mods = kCtrl;
    if (final == '@') mods = kCtrl | kShift;
    if (!mods) return std::nullopt;
    return extendedText(key->key, *mods | key->mods | alt);
  }
  if (final == 'Z') {
    if (p->count > 2) return std::nullopt;
    return std::string(kShiftTab);
  }
  if (const std::optional<Ext> arrow = rxvtArrow(final)) {
    if (p->count != 0) return std::nullopt;
    return extendedText(*arrow, kShift | alt);
  }
  if (std::optional<std::string> key = editingCommandKey(*p, final, alt)) return key;
  const std::optional<Ext> key = letterKey(final);
  if (!key || p->count > 2 || (p->count == 2 && first > 1)) return std::nullopt;
  // "Esc [ 1 ; m X" carries the modifier second, old xterms sent "Esc [ m X".
  const std::optional<int> mods = p->count == 0 ? 0 : modifierBits(p->values[static_cast<std::size_t>(p->count - 1)]);
  if (!mods) return std::nullopt;
  return extendedText(*key, *mods | alt);
}

// The key of "Esc O params final".
std::optional<std::string> ss3Key(std::string_view params, std::uint8_t final, bool meta) {
  const std::optional<Params> p = parseParams(params);
  if (!p || p->count > 1) return std::nullopt;
  const std::optional<int> mods = p->count == 0 ? 0 : modifierBits(p->values[0]);
  if (!mods) return std::nullopt;
  if (final == 'M') {
    if (meta) return std::nullopt;
    return "\r";  // keypad Enter
  }
  if (const std::optional<char> c = keypadCharacter(final)) {
    if (meta) return std::nullopt;
    return std::string(1, *c);
  }
  const int alt = meta ? kAlt : 0;
  if (const std::optional<Ext> arrow = rxvtArrow(final)) return extendedText(*arrow, kCtrl | alt);
  if (const std::optional<Ext> key = letterKey(final)) return extendedText(*key, *mods | alt);
  return std::nullopt;
}

bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool isParamOrIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

void KeyDecoder::addKeys(const std::vector<std::pair<std::string, std::string>>& keys) {
  for (const auto& [sequence, text] : keys) extraKeys_.emplace(sequence, text);
}

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    const bool crBefore = std::exchange(afterCr_, false);
    if (crBefore && b == '\n' && state_ == State::Ground) continue;
    while (!step(b)) {
    }
  }
}

void KeyDecoder::expire() {
  if (state_ == State::Esc) pushText("\x1b");
  if (state_ == State::EscEsc) {
    pushText("\x1b");
    pushText("\x1b");
  }
  toGround();
}

RUK_HOT bool KeyDecoder::next(Key& key) {
  if (keys_.empty()) return false;
  key = std::move(keys_.front());
  keys_.pop_front();
  return true;
}

void KeyDecoder::clear() {
  keys_.clear();
  toGround();
  afterCr_ = false;
}

bool KeyDecoder::step(std::uint8_t b) {
  switch (state_) {
    case State::Ground: return ground(b);
    case State::Esc: return escape(b);
    case State::EscEsc: return escapeEscape(b);
    case State::Csi: return csi(b);
    case State::LinuxFKey: return linuxFKey(b);
    case State::Ss3: return ss3(b);
    case State::Mouse: return mouse();
    case State::String: return string(b);
    case State::StringEsc: return stringEscape(b);
    case State::Utf8: return utf8(b);
  }
  return true;
}

bool KeyDecoder::ground(std::uint8_t b) {
  switch (b) {
    case kEsc: state_ = State::Esc; break;
    case kCtrlC: push({Key::Kind::Break, ""}); break;
    case kCtrlZ: push({Key::Kind::Suspend, ""}); break;
    case '\r':
      pushText("\r");
      afterCr_ = true;
      break;
    case '\n': pushText("\r"); break;
    case kBackspace: case kDel: pushText("\b"); break;
    case kNul: pushText(std::string{'\0', '\x03'}); break;  // Ctrl+@, as the PC reads Ctrl+2
    default:
      if (b < 0x80) {
        pushText(std::string(1, static_cast<char>(b)));
      } else if (charset_ == Charset::Utf8) {
        startUtf8(b);
      } else {
        eightBit(b);
      }
  }
  return true;
}

bool KeyDecoder::escape(std::uint8_t b) {
  switch (b) {
    case '[': startSequence(State::Csi); return true;
    case 'O': startSequence(State::Ss3); return true;
    case ']': case 'P': case '_': case '^': case 'X': state_ = State::String; return true;
    case kEsc: state_ = State::EscEsc; return true;
    default: break;
  }
  if (b >= 0x80) {
    // Alt with a non-ASCII character: read the character, then drop it like Alt+a.
    state_ = State::Ground;
    meta_ = true;
    return false;
  }
  if (b >= 0x20) {
    // Alt+key: the game has no use for it, and Esc then the key would act as two keys. A
    // terminal's entry may name such a pair as a key of its own (VT52 arrows).
    toGround();
    pushExtra(std::string{'\x1b', static_cast<char>(b)});
    return true;
  }
  // A control key right behind Esc is not part of any sequence: both are keys.
  pushText("\x1b");
  toGround();
  return false;
}

bool KeyDecoder::escapeEscape(std::uint8_t b) {
  if (b == '[' || b == 'O') {
    // rxvt sends Alt+arrow as Esc and the arrow's sequence.
    meta_ = true;
    startSequence(b == '[' ? State::Csi : State::Ss3);
    return true;
  }
  pushText("\x1b");
  state_ = State::Esc;
  return false;
}

bool KeyDecoder::csi(std::uint8_t b) {
  if (isFinal(b)) {
    const bool first = params_.empty() && !overflow_;
    if (first && b == '[') {
      state_ = State::LinuxFKey;
    } else if (first && b == 'M') {
      state_ = State::Mouse;
      mouseLeft_ = kMouseReportBytes;
    } else {
      finishCsi(b);
    }
    return true;
  }
  if (isParamOrIntermediate(b)) {
    // rxvt ends Shift+Home and the like with '$', which is otherwise an intermediate.
    if (b == '$' && !overflow_ && allDigits(params_)) {
      finishCsi(b);
    } else {
      keepParam(b);
    }
    return true;
  }
  toGround();
  return false;
}

bool KeyDecoder::linuxFKey(std::uint8_t b) {
  if (b < 0x20 || b > 0x7E) {
    toGround();
    return false;
  }
  if (b >= 'A' && b <= 'E') pushText(extendedText(functionKey(b - 'A' + 1), meta_ ? kAlt : 0));
  toGround();
  return true;
}

bool KeyDecoder::ss3(std::uint8_t b) {
  if (isFinal(b)) {
    finishSs3(b);
    return true;
  }
  if (isParamOrIntermediate(b)) {
    keepParam(b);
    return true;
  }
  toGround();
  return false;
}

bool KeyDecoder::mouse() {
  if (--mouseLeft_ == 0) toGround();
  return true;
}

bool KeyDecoder::string(std::uint8_t b) {
  switch (b) {
    case kBel: toGround(); return true;
    case kEsc: state_ = State::StringEsc; return true;
    case kSt8:
      // In UTF-8 the byte is part of a character.
      if (charset_ != Charset::Utf8) toGround();
      return true;
    case kCtrlC: case kCtrlZ: case kCan:
      // The break and the suspend must act even inside a stray string.
      toGround();
      return false;
    default: return true;
  }
}

bool KeyDecoder::stringEscape(std::uint8_t b) {
  if (b == '\\') {
    toGround();
    return true;
  }
  if (b < 0x20 && b != kEsc) {
    // A control byte ends the string; the Esc before it was no key.
    toGround();
    return false;
  }
  state_ = State::Esc;  // a new sequence begins
  return false;
}

bool KeyDecoder::utf8(std::uint8_t b) {
  if (b < utf8Low_ || b > utf8High_) {
    // The character is broken: drop it and read this byte on its own.
    toGround();
    return false;
  }
  codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (--utf8Left_ == 0) finishCharacter();
  return true;
}

void KeyDecoder::eightBit(std::uint8_t b) {
  const bool latin = charset_ == Charset::Latin1 || charset_ == Charset::Latin9;
  if (latin && b < 0xA0) {
    // C1 controls, never characters: the 8-bit forms of the sequence introducers start their
    // sequences, the rest are dropped.
    if (b == kCsi8) return startSequence(State::Csi);
    if (b == kSs38) return startSequence(State::Ss3);
    if (b == kOsc8 || b == kDcs8 || b == kApc8 || b == kPm8 || b == kSos8) {
      state_ = State::String;
      return;
    }
    meta_ = false;
    return;
  }
  const bool meta = std::exchange(meta_, false);
  if (meta) return;  // Alt with a character
  const std::optional<std::uint8_t> cp437 = latin ? cp437OfByte(charset_, b) : std::nullopt;
  if (cp437) {
    pushText(std::string(1, static_cast<char>(*cp437)));
  } else {
    push({Key::Kind::Unmappable, ""});
  }
}

void KeyDecoder::startUtf8(std::uint8_t lead) {
  // The ranges of the first continuation byte rule out overlong forms, surrogates and
  // code points above U+10FFFF.
  utf8Low_ = 0x80;
  utf8High_ = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    utf8Left_ = 1;
    codePoint_ = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8Left_ = 2;
    codePoint_ = lead & 0x0Fu;
    if (lead == 0xE0) utf8Low_ = 0xA0;
    if (lead == 0xED) utf8High_ = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    utf8Left_ = 3;
    codePoint_ = lead & 0x07u;
    if (lead == 0xF0) utf8Low_ = 0x90;
    if (lead == 0xF4) utf8High_ = 0x8F;
  } else {
    toGround();  // a stray continuation byte or one that never starts a character
    return;
  }
  state_ = State::Utf8;
}

void KeyDecoder::startSequence(State state) {
  params_.clear();
  overflow_ = false;
  state_ = state;
}

void KeyDecoder::keepParam(std::uint8_t b) {
  if (params_.size() < kMaxSequenceBytes) {
    params_ += static_cast<char>(b);
  } else {
    overflow_ = true;
  }
}

void KeyDecoder::finishCsi(std::uint8_t final) {
  finishSequence(overflow_ ? std::nullopt : csiKey(params_, final, meta_), '[', final);
}

void KeyDecoder::finishSs3(std::uint8_t final) {
  finishSequence(overflow_ ? std::nullopt : ss3Key(params_, final, meta_), 'O', final);
}

void KeyDecoder::finishSequence(std::optional<std::string> key, char introducer, std::uint8_t final) {
  std::string sequence;
  if (!key && !overflow_ && !meta_ && !extraKeys_.empty()) {
    sequence = std::string{'\x1b', introducer} + params_ + static_cast<char>(final);
  }
  toGround();
  if (key) {
    pushText(std::move(*key));
  } else if (!sequence.empty()) {
    pushExtra(sequence);
  }
}

void KeyDecoder::pushExtra(std::string_view sequence) {
  const auto it = extraKeys_.find(sequence);
  if (it != extraKeys_.end()) pushText(it->second);
}

void KeyDecoder::finishCharacter() {
  const bool meta = meta_;
  const char32_t cp = codePoint_;
  toGround();
  if (meta) return;  // Alt with a character, like Alt+a
  // Glyphs of the control bytes (♪ is 0x0D, ← is 0x1B) would be read as Enter or Esc:
  // as typed characters they have no key of their own.
  const std::optional<std::uint8_t> b = unicodeToCp437(cp);
  if (b && *b >= 0x20) {
    pushText(std::string(1, static_cast<char>(*b)));
  } else {
    push({Key::Kind::Unmappable, ""});
  }
}

void KeyDecoder::toGround() {
  state_ = State::Ground;
  meta_ = false;
  params_.clear();
  overflow_ = false;
  mouseLeft_ = 0;
  utf8Left_ = 0;
}

void KeyDecoder::push(Key key) { keys_.push_back(std::move(key)); }

}  // namespace ruk
