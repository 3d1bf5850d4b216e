#pragma once
// The one place where the renderer's bytes are made. Every sequence, cursor moves included,
// goes through an Encoder, which also keeps what the terminal holds after it (the pen, the
// cursor's place). A planner prices a choice by running it on a probe, a copy that only
// counts: so a price can never differ from the bytes that are sent.

#include <cstdint>
#include <string>
#include <string_view>

#include "render/screen_placement.hpp"
#include "terminal/terminal_profile.hpp"

namespace ruk {

// The SGR state the terminal holds; -1 where it is the terminal's own default colour.
struct Pen {
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool operator==(const Pen&) const = default;
};

// Where the terminal's cursor stands, in screen rows and columns (the placement turns them into
// the window's where a sequence names them). After a write into column 80
// it stands at 80 with a pending wrap that terminals resolve differently, so only an absolute
// column may follow.
struct Place {
  int row = 1;
  int col = 1;
  bool known = false;
  bool pendingWrap = false;
  bool operator==(const Place&) const = default;
};

// What the terminal holds that the next bytes depend on.
struct TerminalState {
  Pen pen;
  Place place;
  bool alternate = false;  // in the line-drawing set
  bool operator==(const TerminalState&) const = default;
};

// One cursor move. Backspace, line feed and carriage return are one byte each, repeated for
// a distance; the rest are CSI sequences.
enum class Step : std::uint8_t { None, Cup, Cha, Cuf, Cub, Bs, Cr, Vpa, Cuu, Cud, Lf };

// How a pen change is spelt: only what differs, or a reset and what the new pen holds.
enum class PenSpelling : std::uint8_t { Changes, Reset };

enum class Erase : std::uint8_t {
  Chars,        // ECH: n cells from the cursor on
  ToRowEnd,     // EL
  ToScreenEnd,  // ED
  Screen,       // the whole screen; some terminals home the cursor, others leave it
};

class Encoder {
 public:
  // Sends into `out`; a null `out` only counts.
  Encoder(const TerminalProfile& profile, std::string* out) : profile_(&profile), out_(out) {}

  // Where the bytes go from now on (null: nowhere, only counted), counted from there.
  void sendTo(std::string* out) {
    out_ = out;
    bytes_ = 0;
  }
  // A copy that counts from zero and sends nothing.
  Encoder probe() const {
    Encoder p = *this;
    p.out_ = nullptr;
    p.bytes_ = 0;
    return p;
  }
  // Bytes sent (or counted) since sendTo, or since the probe was made.
  int bytes() const { return bytes_; }
  // What was sent since bytes() was `mark`.
  std::string_view sentSince(int mark) const {
    return std::string_view(*out_).substr(out_->size() - static_cast<std::size_t>(bytes_ - mark));
  }
  // Sends again bytes this encoder made before from the state it stands in now, and takes the
  // state they left it in then (a frame the renderer remembers).
  void replay(std::string_view sent, const TerminalState& after) {
    put(sent);
    state_ = after;
  }

  const TerminalProfile& profile() const { return *profile_; }
  const ScreenPlacement& placement() const { return placement_; }
  void setPlacement(const ScreenPlacement& placement) { placement_ = placement; }
  const Pen& pen() const { return state_.pen; }
  const Place& place() const { return state_.place; }
  const TerminalState& state() const { return state_; }

  // One step towards (row, col): the step decides which of the two it changes.
  void step(Step step, int row, int col);
  // Sets the pen to `to`. Changes can only name colours: a field going back to the default
  // needs the reset.
  void setPen(const Pen& to, PenSpelling spelling);
  // The byte's glyph at the cursor, which moves on (or stands with a pending wrap at column 80).
  // The line-drawing set is entered and left, like the pen, only where a glyph needs the other.
  void glyph(std::uint8_t ch);
  // Selects the ordinary set whatever another program left (and sets up the line-drawing one).
  void resetCharacterSet();
  // Back in the ordinary set, so that what follows a present reads as text.
  void leaveAlternate();
  void erase(Erase what, int n = 1);
  // A sequence that changes neither the pen nor the cursor's place (its visibility, its look).
  void control(std::string_view sequence) { put(sequence); }
  // Spaces on the window's own cells, outside the screen (the black around it); the cursor's
  // place is not known after them.
  void spacesInWindow(const WindowSpan& span);
  // ECH of the screen's whole row `row`; the cursor's place is not known after it.
  void eraseScreenRow(int row);

  // Bytes of the glyph of `ch`, the set's switch aside.
  int glyphLength(std::uint8_t ch) const;

 private:
  void put(std::string_view s);
  void put(char c);
  void number(int n);
  // ESC [ n final, n left out where it is 1, every terminal's default.
  void csi(int n, char final);
  void color(int vga, bool background);

  const TerminalProfile* profile_;
  std::string* out_;
  int bytes_ = 0;
  ScreenPlacement placement_{};
  TerminalState state_{};
};

}  // namespace ruk
