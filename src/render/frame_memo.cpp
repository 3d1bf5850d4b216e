#include "render/frame_memo.hpp"

namespace ruk {

const FrameMemo::Sent* FrameMemo::find(const TerminalState& from, const std::vector<RowChange>& rows) const {
  for (std::size_t i = 0; i < kept_; ++i) {
    const Frame& f = frames_[i];
    if (f.from == from && f.rows == rows) return &f.sent;
  }
  return nullptr;
}

void FrameMemo::keep(const TerminalState& from, const std::vector<RowChange>& rows, std::string_view bytes,
                     const TerminalState& after) {
  if (rows.size() > kMaxRows) return;
  std::size_t at = next_;
  if (kept_ < kFrames) {
    at = kept_++;
  } else {
    next_ = (next_ + 1) % kFrames;  // the oldest gives way
  }
  Frame& f = frames_[at];
  f.from = from;
  f.rows = rows;
  f.sent.bytes.assign(bytes);
  f.sent.after = after;
}

void FrameMemo::clear() {
  for (std::size_t i = 0; i < kept_; ++i) frames_[i] = Frame{};
  kept_ = 0;
  next_ = 0;
}

}  // namespace ruk
