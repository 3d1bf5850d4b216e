#include "console/line_input.hpp"

#include <vector>

#include "base/cp437.hpp"
#include "console/console.hpp"

namespace ruk {

namespace {

constexpr int kTabWidth = 8;
constexpr Cp437Text kRedo = "Redo from start";

// Extended keys the line editor acts on (the scan code after the 0 byte).
constexpr char kLeft = 'K';
constexpr char kRight = 'M';
constexpr char kHome = 'G';
constexpr char kEnd = 'O';
constexpr char kInsert = 'R';
constexpr char kDelete = 'S';
constexpr char kCtrlEnd = 'u';

}  // namespace

std::optional<std::string> lineValue(std::string_view typed) {
  const std::size_t first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  typed.remove_prefix(first);
  if (typed.front() == '"') {
    const std::size_t close = typed.find('"', 1);
    if (close == std::string_view::npos) return std::string(typed.substr(1));
    if (typed.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(typed.substr(1, close - 1));
  }
  if (typed.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(typed.substr(0, typed.find_last_not_of(' ') + 1));
}

// One line being edited on the screen model. The text starts at the cursor where input began
// and runs on in pieces of one row each, placed by the line-end rule; scrolling moves the pieces
// in the window up with it.
class Console::LineEditor {
 public:
  explicit LineEditor(Console& console)
      : console_(console), screen_(console.screen_), startCol_(screen_.col()) {
    // Input that begins behind a full row begins on the next one.
    if (startCol_ > kCols) {
      screen_.lineEnd();
      startCol_ = 1;
    }
    pieceRows_.push_back(screen_.row());
  }

  // Applies one key; true when the key was Enter.
  bool apply(const Key& key) {
    if (key.kind != Key::Kind::Text) {
      console_.beep();
      return false;
    }
    const std::string& k = key.text;
    if (k.size() == 2 && k[0] == '\0') {
      extended(k[1]);
      return false;
    }
    const auto ch = static_cast<unsigned char>(k[0]);
    switch (ch) {
      case '\r': return true;
      case '\b': backspace(); break;
      case '\t': tab(); break;
      case 0x1B: erase(0); break;
      default:
        if (ch < 0x20) {
          console_.beep();
        } else {
          type(static_cast<char>(ch));
        }
    }
    return false;
  }

  const std::string& text() const { return text_; }

  // Leaves the screen cursor right behind the typed text, where a line end or "*Break*" goes.
  void cursorBehindText() {
    if (text_.empty()) {
      screen_.locate(pieceRows_.front(), startCol_);
      return;
    }
    const std::size_t last = text_.size() - 1;
    place(last);
    // Writing the last byte again puts the cursor behind it, column 81 included.
    screen_.put(std::string_view(&text_[last], 1));
  }

  // The cursor at the editing position, for the wait.
  void showCursor() { place(cursor_); }

 private:
  void extended(char code) {
    switch (code) {
      case kLeft: if (cursor_ > 0) --cursor_; break;
      case kRight: if (cursor_ < text_.size()) ++cursor_; break;
      case kHome: cursor_ = 0; break;
      case kEnd: cursor_ = text_.size(); break;
      case kInsert: insert_ = !insert_; break;
      case kDelete:
        if (cursor_ < text_.size()) {
          text_.erase(cursor_, 1);
          redrawFrom(cursor_, text_.size() + 1);
        }
        break;
      case kCtrlEnd: erase(cursor_); break;
      default: break;  // function keys and the rest do nothing
    }
  }

  void type(char ch) {
    const bool grows = insert_ || cursor_ == text_.size();
    if (grows && text_.size() >= static_cast<std::size_t>(kMaxLine)) {
      console_.beep();
      return;
    }
    if (grows) {
      text_.insert(cursor_, 1, ch);
    } else {
      text_[cursor_] = ch;
    }
    redrawFrom(cursor_, text_.size());
    ++cursor_;
  }

  void backspace() {
    if (cursor_ == 0) return;
    --cursor_;
    text_.erase(cursor_, 1);
    redrawFrom(cursor_, text_.size() + 1);
  }

  void tab() {
    do {
      const std::size_t before = text_.size();
      const std::size_t at = cursor_;
      type(' ');
      if (cursor_ == at && text_.size() == before) return;  // full: it beeped
    } while (cursor_ % kTabWidth != 0);
  }

  void erase(std::size_t from) {
    const std::size_t shown = text_.size();
    text_.resize(from);
    cursor_ = from;
    redrawFrom(from, shown);
  }

  // Draws text from `from` up to `upTo` cells, blanks where the text has become shorter.
  void redrawFrom(std::size_t from, std::size_t upTo) {
    if (from >= upTo) return;
    place(upTo - 1);  // the pieces the cells lie in exist, the window scrolled as they needed
    for (std::size_t i = from; i < upTo; ++i) {
      const int offset = startCol_ - 1 + static_cast<int>(i);
      const char ch = i < text_.size() ? text_[i] : ' ';
      screen_.at(pieceRows_[static_cast<std::size_t>(offset / kCols)], offset % kCols + 1) =
          Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(screen_.fg()),
               static_cast<std::uint8_t>(screen_.bg())};
    }
  }

  // Moves the screen cursor to the cell of character `i`. A new piece begins where a line end
  // from the last one leads: the next row, or row 24 with the window scrolled (row 25 stays).
  void place(std::size_t i) {
    const int offset = startCol_ - 1 + static_cast<int>(i);
    const auto piece = static_cast<std::size_t>(offset / kCols);
    while (pieceRows_.size() <= piece) {
      const int last = pieceRows_.back();
      screen_.locate(last);
      screen_.lineEnd();
      if (last >= kWindowRows) {
        for (int& row : pieceRows_) {
          if (row <= kWindowRows) --row;
        }
      }
      pieceRows_.push_back(screen_.row());
    }
    screen_.locate(pieceRows_[piece], offset % kCols + 1);
  }

  Console& console_;
  Screen& screen_;
  int startCol_;
  std::vector<int> pieceRows_;  // at most five: 255 characters from column 80
  std::string text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

std::string Console::readLine() {
  for (;;) {
    LineEditor editor(*this);
    cursorVisible_ = true;
    lineInput_ = true;
    try {
      for (;;) {
        editor.showCursor();
        if (editor.apply(waitAnyKey())) break;
      }
    } catch (const BreakRequested&) {
      editor.cursorBehindText();
      cursorVisible_ = false;
      lineInput_ = false;
      throw;
    }
    cursorVisible_ = false;
    lineInput_ = false;
    editor.cursorBehindText();
    screen_.lineEnd();
    if (auto value = lineValue(editor.text())) return *value;
    screen_.lineEnd();
    screen_.putLine(kRedo);
  }
}

}  // namespace ruk
