/*
 * Turns a look into the ways it can be drawn, then finds one the pen already allows or the
 * shortest pen change that allows a given one. Changes are priced by sending them to a probe, so
 * the real encoder is untouched until sendPenChange.
 */
#include "render/pen_planner.hpp"

namespace ruk {

Ways waysOf(const CellLook& look, const TerminalProfile& profile) {
  if (look.ch == kBlank) {
    if (!profile.glyphs.solidBlock || look.bg >= 8) return {{Way{-1, look.bg, -1, kBlank}}, 1};
    // A blank on background 4 is a space with bg 4, or a steady full block with fg 4.
    return {{Way{-1, look.bg, -1, kBlank}, Way{look.bg, -1, 0, kFullBlock}}, 2};
  }
  // A steady full block covers its background, so bg is left free; a blinking one falls through
  // and needs it.
  if (look.ch == kFullBlock && !look.blink) return {{Way{look.fg, -1, 0, kFullBlock}}, 1};
  return {{Way{look.fg, look.bg, look.blink, look.ch}}, 1};
}

bool fits(const Pen& pen, const Way& way) {
  return (way.fg < 0 || way.fg == pen.fg) && (way.bg < 0 || way.bg == pen.bg) &&
         (way.blink < 0 || way.blink == static_cast<int>(pen.blink));
}

const Way* fittingWay(const Ways& ways, const Encoder& encoder) {
  const Way* best = nullptr;
  for (int k = 0; k < ways.count; ++k) {
    const Way& w = ways.way[static_cast<std::size_t>(k)];
    // The result points into `ways`, which must outlive it. At equal length the way listed first
    // stays.
    if (fits(encoder.pen(), w) && (!best || encoder.glyphLength(w.ch) < encoder.glyphLength(best->ch))) best = &w;
  }
  return best;
}

void sendPenChange(Encoder& encoder, const PenChange& change) {
  if (change.needed) encoder.setPen(change.to, change.spelling);
}

int priceOf(const Encoder& encoder, const PenChange& change) {
  Encoder probe = encoder.probe();
  sendPenChange(probe, change);
  return probe.bytes();
}

PenChange cheapestPenChange(const Encoder& encoder, const Way& way) {
  const Pen& pen = encoder.pen();
  if (fits(pen, way)) return {pen, PenSpelling::Changes, false};
  // A pen of fg 7, bg 0 and a way that asks only for bg 4 give fg 7, bg 4.
  const Pen to{way.fg >= 0 ? way.fg : pen.fg, way.bg >= 0 ? way.bg : pen.bg,
               way.blink >= 0 ? way.blink == 1 : pen.blink};
  const PenChange changes{to, PenSpelling::Changes, true};
  const PenChange reset{to, PenSpelling::Reset, true};
  // A reset can clear blink in two bytes where "25" takes three, when most else changes too.
  return priceOf(encoder, reset) < priceOf(encoder, changes) ? reset : changes;
}

}  // namespace ruk
