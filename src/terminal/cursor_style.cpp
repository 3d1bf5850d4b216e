#include "terminal/cursor_style.hpp"

#include <optional>

#include "base/hot_path.hpp"
#include "terminal/terminal_profile.hpp"
#include "terminal/terminfo.hpp"
#include "terminal/vga_colors.hpp"

namespace ruk {

namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kShapeEnd = " q";
constexpr std::string_view kOwnShape = "\x1b[0 q";   // DECSCUSR 0: the terminal's configured cursor
constexpr std::string_view kSteadyBlock = "\x1b[2 q";
constexpr std::string_view kUnderlineParam = "3";  // DECSCUSR blinking underline, as on a VGA screen
constexpr std::string_view kColorSet = "\x1b]12;";    // OSC 12: the cursor colour
constexpr std::string_view kColorReset = "\x1b]112";  // OSC 112: the terminal's own cursor colour
constexpr int kMaxShapeStyle = 6;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// BEL or ST, the two ends of an OSC.
bool isOscEnd(std::string_view s) { return s == "\x07" || s == "\x1b\\"; }

// Ss: CSI %p1%d SP q, and nothing else around it.
bool isShapeSetter(std::string_view cap) { return cap == "\x1b[%p1%d q"; }

// Cs: OSC 12 ; %p1%s, ended by BEL or ST. The end, if it has that form.
std::optional<std::string> colorSetterEnd(std::string_view cap) {
  constexpr std::string_view kParam = "%p1%s";
  if (!startsWith(cap, kColorSet) || !startsWith(cap.substr(kColorSet.size()), kParam)) return std::nullopt;
  const std::string_view end = cap.substr(kColorSet.size() + kParam.size());
  if (!isOscEnd(end)) return std::nullopt;
  return std::string(end);
}

// Cr: OSC 112, ended by BEL or ST.
bool isColorReset(std::string_view cap) { return startsWith(cap, kColorReset) && isOscEnd(cap.substr(kColorReset.size())); }

// What emulators do, as tried in each, in place of what their entries say or leave unsaid:
// DECSCUSR for the shape, OSC 12 for the colour, and whatever puts each back.
struct EmulatorCursor {
  bool (*matches)(std::string_view term);
  std::string_view underline, shapeReset, colorPrefix, colorSuffix, colorReset;
};

// clang-format off
constexpr EmulatorCursor kEmulatorCursors[] = {
    // rxvt-unicode ignores OSC 112 and answers no colour query unless in its insecure mode:
    // its own cursor colour cannot be put back. Its DECSCUSR 0 is a blinking block; its own
    // cursor, unless configured otherwise, a steady one.
    {[](std::string_view t) { return startsWith(t, "rxvt-unicode"); },
     "\x1b[3 q", kSteadyBlock, kColorSet, "\x07", ""},
    // st ignores OSC 112; its cursor colour is palette entry 256, which OSC 104 resets. Its
    // DECSCUSR 0 is a blinking block; its own cursor a steady one.
    {[](std::string_view t) { return t == "st" || startsWith(t, "st-"); },
     "\x1b[3 q", kSteadyBlock, kColorSet, "\x07", "\x1b]104;256\x07"},
    // kitty: shape 0 is its configured one.
    {[](std::string_view t) { return t == "xterm-kitty"; },
     "\x1b[3 q", kOwnShape, kColorSet, "\x07", "\x1b]112\x07"},
    // mlterm ignores OSC 12 and draws an underline cursor in its default text colour, unseen on
    // black whatever it is told; its block takes a colour through its own OSC 5379, which an
    // empty value puts back. So a block in the text colour, with the letter under it in black.
    {[](std::string_view t) { return startsWith(t, "mlterm"); },
     "", "", "\x1b]5379;cursor_bg_color=", "\x07\x1b]5379;cursor_fg_color=#000000\x07",
     "\x1b]5379;cursor_bg_color=\x07\x1b]5379;cursor_fg_color=\x07"},
};
// clang-format on

}  // namespace

int cursorShapeStyle(std::string_view sequence) {
  if (!startsWith(sequence, kCsi) || !sequence.ends_with(kShapeEnd)) return -1;
  const std::string_view param = sequence.substr(kCsi.size(), sequence.size() - kCsi.size() - kShapeEnd.size());
  if (param.empty()) return 0;
  if (param.size() != 1 || param[0] < '0' || param[0] > '0' + kMaxShapeStyle) return -1;
  return param[0] - '0';
}

void cursorFromEntry(const Terminfo& entry, TerminalProfile& profile) {
  if (const std::optional<std::string> ss = entry.string("Ss"); ss && isShapeSetter(*ss)) {
    profile.cursorUnderline = std::string(kCsi) + std::string(kUnderlineParam) + std::string(kShapeEnd);
    // Se is mostly a steady block, which is not every player's cursor: it is taken only where
    // it is DECSCUSR 0, the terminal's own; elsewhere DECSCUSR 0 stands in for it.
    const std::optional<std::string> se = entry.string("Se");
    profile.cursorShapeReset = se && cursorShapeStyle(*se) == 0 ? *se : std::string(kOwnShape);
  }
  if (const std::optional<std::string> cs = entry.string("Cs")) {
    if (std::optional<std::string> end = colorSetterEnd(*cs)) {
      profile.cursorColorPrefix = kColorSet;
      profile.cursorColorSuffix = std::move(*end);
      const std::optional<std::string> cr = entry.string("Cr");
      profile.cursorColorReset = cr && isColorReset(*cr) ? *cr : std::string{};
    }
  }
}

void cursorFromEmulator(std::string_view term, TerminalProfile& profile) {
  for (const EmulatorCursor& known : kEmulatorCursors) {
    if (!known.matches(term)) continue;
    profile.cursorUnderline = known.underline;
    profile.cursorShapeReset = known.shapeReset;
    profile.cursorColorPrefix = known.colorPrefix;
    profile.cursorColorSuffix = known.colorSuffix;
    profile.cursorColorReset = known.colorReset;
    return;
  }
}

void cursorFromAnswers(std::optional<int> style, const std::optional<std::string>& color, TerminalProfile& profile) {
  if (style) {
    profile.cursorShapeReset = kCsi;
    profile.cursorShapeReset += static_cast<char>('0' + *style);  // 0–6, as cursorShapeStyle reads it
    profile.cursorShapeReset += kShapeEnd;
  } else {
    profile.cursorUnderline.clear();
  }
  if (!asksCursorColor(profile)) return;
  if (color) {
    profile.cursorColorReset = kColorSet;
    profile.cursorColorReset += *color;
    profile.cursorColorReset += profile.cursorColorSuffix;
  } else {
    profile.cursorColorPrefix.clear();
    profile.cursorColorSuffix.clear();
    profile.cursorColorReset.clear();
  }
}

bool asksCursorColor(const TerminalProfile& profile) { return profile.cursorColorPrefix == kColorSet; }

CursorStyler::CursorStyler(const TerminalProfile& profile)
    : underline_(profile.cursorUnderline),
      shapeReset_(profile.cursorShapeReset),
      colorPrefix_(profile.cursorColorPrefix),
      colorSuffix_(profile.cursorColorSuffix),
      colorReset_(profile.cursorColorReset) {
  // Half a pair is no use: what is set must be put back, or at least the shape must.
  if (underline_.empty() || shapeReset_.empty()) underline_.clear();
}

std::string CursorStyler::lookFor(int color) {
  const bool canStyle = !underline_.empty() || !colorPrefix_.empty();
  const int look = color >= 0 && canStyle ? color & 15 : kOwnLook;
  if (look == look_) return {};
  std::string out;
  if (look == kOwnLook) {
    if (shapeChanged_) out += shapeReset_;
    if (colorChanged_) out += colorReset_;
    shapeChanged_ = colorChanged_ = false;
  } else {
    if (look_ < 0 && !underline_.empty()) {
      out += underline_;
      shapeChanged_ = true;
    }
    if (!colorPrefix_.empty()) {
      out += colorPrefix_ + vgaHex(look) + colorSuffix_;
      colorChanged_ = !colorReset_.empty();
    }
  }
  look_ = look;
  return out;
}

RUK_HOT std::string CursorStyler::restore() const {
  std::string out = "\x1b[0m";
  if (shapeChanged_) out += shapeReset_;
  if (colorChanged_) out += colorReset_;
  out += "\x1b[?25h";
  return out;
}

}  // namespace ruk
