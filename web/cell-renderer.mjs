// The screen drawn on a canvas from xterm.js's buffer, in place of xterm.js's DOM renderer: each
// frame draws only the cells whose look changed since the last, and the block glyphs (█ ▀ ▄ ▌ ▐)
// as rectangles on whole device pixels, so that block rows join without gaps. xterm.js goes on
// parsing the output and holding the buffer that the live region and the tests read; the canvas
// comes in through the renderer seam xterm.js's own renderer addons use, so it is tied to the
// xterm.js version pinned in package-lock.json.

// The rectangle each block glyph fills, in halves of the cell: [left, top, right, bottom].
const BLOCKS = new Map([
  ['█', [0, 0, 2, 2]], ['▀', [0, 0, 2, 1]], ['▄', [0, 1, 2, 2]], ['▌', [0, 0, 1, 2]], ['▐', [1, 0, 2, 2]],
]);
// As xterm.js's DOM renderer: a blinking cursor is shown, then hidden, this long each.
const CURSOR_BLINK_MS = 500;
// What a cell shows besides its glyph and colours (the looks' `marks`).
const MARK_SELECTED = 1;
const CURSOR_MARKS = { block: 2, underline: 4, bar: 8, outline: 16 };
const UNKNOWN = null;  // a cell whose drawing is not known: it is drawn at the next frame
// Glyphs kept drawn in their colours: more than the screens show at once, and a few MB at most.
const MAX_SPRITES = 512;

// Draws `term` on a canvas from the moment it opens (call it before `term.open`). Where this
// xterm.js has no such seam, xterm.js draws as it does by itself; `drawing` tells which it is.
// `stretchRows(factor)` draws the rows that much taller, their glyphs stretched: the page asks
// this of the canvas rather than scaling it with a transform, which would have the browser scale
// its pixels at every frame.
export function drawOnCanvas(term) {
  let renderer = null;
  const state = { drawing: false, stretchRows: (factor) => renderer?.stretchRows(factor) };
  const core = term._core;
  if (typeof core?.onWillOpen !== 'function') return unseamed(state);
  core.onWillOpen(() => {
    if (typeof core._renderService?.setRenderer !== 'function') return unseamed(state);
    const renderService = core._renderService;
    renderer = new CellRenderer(term, core);
    renderService.setRenderer(renderer);
    renderService._renderDebouncer = new AfterParse((start, end) => renderService._renderRows(start, end), renderService._renderDebouncer);
    state.drawing = true;
  });
  return state;
}

function unseamed(state) {
  console.warn('ruk: this xterm.js takes no renderer of the page; it draws the screen itself');
  return state;
}

// Rows drawn once the output that changed them is parsed, in the same task, rather than at the
// next animation frame (xterm.js's RenderDebouncer, whose other callers it keeps): the canvas's
// frames reach the screen without a frame of the page's own.
class AfterParse {
  constructor(render, animationFrames) {
    this.render = render;
    this.animationFrames = animationFrames;
    this.start = Infinity;
    this.end = -1;
    this.queued = false;
  }

  refresh(start = 0, end = Infinity, rowCount) {
    this.start = Math.min(this.start, start);
    this.end = Math.min(Math.max(this.end, end), rowCount - 1);
    if (this.queued) return;
    this.queued = true;
    queueMicrotask(() => this.flush());
  }

  // A hidden page draws nothing: it is drawn whole when it shows again.
  flush() {
    this.queued = false;
    if (document.visibilityState === 'hidden' || this.end < 0) return;
    const { start, end } = this;
    this.start = Infinity;
    this.end = -1;
    this.render(Math.max(0, start), end);
  }

  addRefreshCallback(callback) { return this.animationFrames.addRefreshCallback(callback); }
  dispose() { this.animationFrames.dispose(); }
}

// xterm.js's renderer interface (IRenderer in its browser/renderer/shared/Types.ts).
class CellRenderer {
  constructor(term, core) {
    this.term = term;
    this.core = core;
    this.chars = core._charSizeService;
    this.browser = core._coreBrowserService;
    this.theme = core._themeService;
    this.options = core.optionsService.rawOptions;
    this.listeners = new Set();
    this.onRequestRedraw = (listener) => {
      this.listeners.add(listener);
      return { dispose: () => this.listeners.delete(listener) };
    };
    this.dimensions = {
      css: { canvas: { width: 0, height: 0 }, cell: { width: 0, height: 0 } },
      device: { canvas: { width: 0, height: 0 }, cell: { width: 0, height: 0 }, char: { width: 0, height: 0, left: 0, top: 0 } },
    };
    this.selection = null;
    this.cursorShown = true;  // the blink's phase
    this.blinkTimer = null;
    this.lastCursor = -1;  // the cell the cursor was drawn in
    this.rowStretch = 1;
    this.cell = term.buffer.active.getNullCell();  // reused for every cell read
    this.sprites = new Map();

    this.canvas = document.createElement('canvas');
    this.canvas.setAttribute('aria-hidden', 'true');
    // At a fractional pixel ratio a size in CSS pixels is a hair off the canvas's device pixels,
    // and the browser scales it: sampled to the nearest pixel, every cell keeps its exact
    // colours, where smoothing would blur each edge.
    this.canvas.style.imageRendering = 'pixelated';
    core.screenElement.prepend(this.canvas);
    // A canvas drawn desynchronized from the page's frames (where the browser offers it, Chromium)
    // reaches the screen with the least work for each frame; elsewhere an OffscreenCanvas does.
    // Either way a frame needs no style, layout or paint of the page.
    const desynchronized = drawsDesynchronized();
    this.surface = desynchronized ? this.canvas : this.canvas.transferControlToOffscreen?.() ?? this.canvas;
    // Opaque: every pixel is drawn, and the browser need not blend the canvas with what lies under it.
    this.ctx = this.surface.getContext('2d', { alpha: false, desynchronized });
    // The field that takes typed text follows the cursor only while the cursor shows (it places
    // an input method's window); following its every move would cost the page a frame of its own.
    const followCursor = core._syncTextArea.bind(core);
    this.followCursor = () => { if (!core.coreService.isCursorHidden) followCursor(); };
    core._syncTextArea = this.followCursor;

    // A canvas's pixels may be dropped while its tab is hidden, and a font that arrives late
    // draws other glyphs: then every cell is drawn again.
    this.redrawAll = () => this.forget(true);
    this.onVisible = () => { if (document.visibilityState === 'visible') this.forget(true); };
    this.onFonts = () => { this.chars.measure(); this.forget(true); };
    this.surface.addEventListener('contextrestored', this.redrawAll);
    document.addEventListener('visibilitychange', this.onVisible);
    document.fonts?.addEventListener('loadingdone', this.onFonts);

    this.handleResize(term.cols, term.rows);
  }

  dispose() {
    clearInterval(this.blinkTimer);
    this.surface.removeEventListener('contextrestored', this.redrawAll);
    document.removeEventListener('visibilitychange', this.onVisible);
    document.fonts?.removeEventListener('loadingdone', this.onFonts);
    this.canvas.remove();
    this.listeners.clear();
  }

  // --- sizes -------------------------------------------------------------------------------------

  handleResize(cols, rows) {
    this.cols = cols;
    this.rows = rows;
    this.glyphs = new Array(cols * rows).fill(UNKNOWN);
    this.fgs = new Int32Array(cols * rows);
    this.bgs = new Int32Array(cols * rows);
    this.marks = new Uint8Array(cols * rows);
    this.updateDimensions();
  }

  handleCharSizeChanged() { this.updateDimensions(); }
  handleDevicePixelRatioChange() { this.updateDimensions(); }

  // Cells on whole device pixels: every cell's edges, and so every block's, fall between pixels.
  // Columns are as wide as the font's advance and rows as high as the font, stretched as the
  // page asks: fractions of a pixel, so a cell is a pixel wider or taller than the next where
  // the rounding falls. The screen's box takes its size at once (the page fits the font size by
  // measuring it); the canvas's pixels follow at the next frame.
  updateDimensions() {
    const dpr = this.browser.dpr;
    const { device, css } = this.dimensions;
    device.char.width = this.chars.width * dpr;
    device.char.height = Math.max(1, Math.ceil(this.chars.height * dpr));
    device.cell.width = device.char.width + Math.round(this.options.letterSpacing);
    this.fontRowHeight = Math.max(1, Math.floor(device.char.height * this.options.lineHeight));
    device.canvas.width = Math.max(this.cols, Math.round(device.cell.width * this.cols));
    device.canvas.height = Math.max(this.rows, Math.round(this.fontRowHeight * this.rowStretch * this.rows));
    device.cell.height = device.canvas.height / this.rows;
    css.canvas.width = device.canvas.width / dpr;
    css.canvas.height = device.canvas.height / dpr;
    css.cell.width = css.canvas.width / this.cols;
    css.cell.height = css.canvas.height / this.rows;
    const edges = (cells, pixels) => Array.from({ length: cells + 1 }, (_, i) => Math.round((i * pixels) / cells));
    this.columns = edges(this.cols, device.canvas.width);
    this.lines = edges(this.rows, device.canvas.height);
    for (const element of [this.core.screenElement, this.canvas]) {
      element.style.width = `${css.canvas.width}px`;
      element.style.height = `${css.canvas.height}px`;
    }
    this.forget(false);
  }

  stretchRows(factor) {
    if (factor === this.rowStretch) return;
    this.rowStretch = factor;
    this.updateDimensions();
    this.forget(true);
  }

  // Every cell unknown; `redraw` asks for a frame that draws them all.
  forget(redraw) {
    this.stale = true;
    this.glyphs.fill(UNKNOWN);
    this.lastCursor = -1;
    if (redraw) this.requestRedraw(0, this.rows - 1);
  }

  clear() { this.forget(false); }

  requestRedraw(start, end) {
    for (const listener of this.listeners) listener({ start, end });
  }

  // --- focus, cursor and selection ---------------------------------------------------------------

  // The focus changes the cursor's look and the selection's colour: every row is looked at,
  // and what changed is drawn.
  handleFocus() { this.cursorMoved(0, this.rows - 1); }
  handleBlur() { this.cursorMoved(0, this.rows - 1); }

  handleCursorMove() {
    const y = this.term.buffer.active.cursorY;
    this.cursorMoved(y, y);
  }

  // A cursor that moves, or gains or loses the focus, shows at once; its blink starts anew.
  cursorMoved(start, end) {
    this.cursorShown = true;
    if (this.blinkTimer !== null) {
      clearInterval(this.blinkTimer);
      this.blinkTimer = null;
    }
    this.requestRedraw(start, end);
  }

  handleSelectionChanged(start, end, columnSelectMode) {
    this.selection = start && end ? { start, end, columns: columnSelectMode } : null;
    this.requestRedraw(0, this.rows - 1);
  }

  selected(x, row) {
    const { start, end, columns } = this.selection;
    if (columns) {
      return row >= Math.min(start[1], end[1]) && row <= Math.max(start[1], end[1]) &&
        x >= Math.min(start[0], end[0]) && x < Math.max(start[0], end[0]);
    }
    const [first, last] = start[1] < end[1] || (start[1] === end[1] && start[0] <= end[0]) ? [start, end] : [end, start];
    return (row > first[1] || (row === first[1] && x >= first[0])) && (row < last[1] || (row === last[1] && x < last[0]));
  }

  // What the cursor shows now: its mark and cell, or null while it is hidden. While it blinks,
  // a timer turns its phase.
  cursorNow() {
    const coreService = this.core.coreService;
    const buffer = this.term.buffer.active;
    const shows = !coreService.isCursorHidden && coreService.isCursorInitialized && buffer.viewportY === buffer.baseY;
    const focused = this.browser.isFocused;
    const blinks = shows && focused && (coreService.decPrivateModes.cursorBlink ?? this.options.cursorBlink);
    if (blinks && this.blinkTimer === null) {
      this.blinkTimer = setInterval(() => {
        this.cursorShown = !this.cursorShown;
        const y = this.term.buffer.active.cursorY;
        this.requestRedraw(y, y);
      }, CURSOR_BLINK_MS);
    } else if (!blinks && this.blinkTimer !== null) {
      clearInterval(this.blinkTimer);
      this.blinkTimer = null;
      this.cursorShown = true;
    }
    if (!shows || (blinks && !this.cursorShown)) return null;
    const style = focused ? coreService.decPrivateModes.cursorStyle ?? this.options.cursorStyle : this.options.cursorInactiveStyle;
    const mark = CURSOR_MARKS[style] ?? 0;
    if (!mark) return null;
    return { index: buffer.cursorY * this.cols + Math.min(buffer.cursorX, this.cols - 1), mark };
  }

  // --- drawing -----------------------------------------------------------------------------------

  renderRows(start, end) {
    const { device } = this.dimensions;
    if (this.surface.width !== device.canvas.width || this.surface.height !== device.canvas.height) {
      this.surface.width = device.canvas.width;
      this.surface.height = device.canvas.height;
      this.forget(false);
    }
    if (this.stale) {
      this.stale = false;
      start = 0;
      end = this.rows - 1;
      this.useFont();
    }
    const cursor = this.cursorNow();
    for (let y = start; y <= end; y++) this.renderRow(y, cursor);
    // The cursor's old and new cells, wherever the rows asked for lie.
    for (const index of [this.lastCursor, cursor?.index ?? -1]) {
      const y = Math.floor(index / this.cols);
      if (index >= 0 && (y < start || y > end)) this.renderRow(y, cursor);
    }
    this.lastCursor = cursor?.index ?? -1;
    if (cursor) this.followCursor();
  }

  // The font at the device's pixels, and where CSS would put the baseline in a row: half the
  // spare height above the glyphs. Glyphs drawn before are drawn again.
  useFont() {
    const { ctx } = this;
    this.font = `${this.options.fontWeight} ${this.options.fontSize * this.browser.dpr}px ${this.options.fontFamily}`;
    ctx.font = this.font;
    const metrics = ctx.measureText('W');
    const extent = metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent;
    this.baseline = (this.fontRowHeight - extent) / 2 + metrics.fontBoundingBoxAscent;
    this.sprites.clear();
  }

  renderRow(y, cursor) {
    const buffer = this.term.buffer.active;
    const line = buffer.getLine(buffer.viewportY + y);
    if (!line) return;
    const colors = this.theme.colors;
    const row = buffer.viewportY + y;
    for (let x = 0; x < this.cols; x++) {
      const cell = line.getCell(x, this.cell);
      const index = y * this.cols + x;
      let fg = cell.isFgRGB() ? cell.getFgColor() : cell.isFgPalette() ? rgbOf(colors.ansi[cell.getFgColor()]) : rgbOf(colors.foreground);
      let bg = cell.isBgRGB() ? cell.getBgColor() : cell.isBgPalette() ? rgbOf(colors.ansi[cell.getBgColor()]) : rgbOf(colors.background);
      if (cell.isInverse()) [fg, bg] = [bg, fg];
      let marks = 0;
      if (this.selection && this.selected(x, row)) {
        marks |= MARK_SELECTED;
        bg = rgbOf(this.browser.isFocused ? colors.selectionBackgroundOpaque : colors.selectionInactiveBackgroundOpaque);
        if (colors.selectionForeground) fg = rgbOf(colors.selectionForeground);
      }
      if (cursor && cursor.index === index) marks |= cursor.mark;
      const glyph = cell.isInvisible() ? ' ' : cell.getChars() || ' ';
      const width = cell.getWidth();
      if (this.glyphs[index] === glyph && this.fgs[index] === fg && this.bgs[index] === bg && this.marks[index] === marks) continue;
      this.glyphs[index] = glyph;
      this.fgs[index] = fg;
      this.bgs[index] = bg;
      this.marks[index] = marks;
      this.drawCell(x, y, width, glyph, fg, bg, marks);
    }
  }

  drawCell(x, y, width, glyph, fg, bg, marks) {
    const { ctx } = this;
    const left = this.columns[x];
    const w = this.columns[Math.min(x + Math.max(width, 1), this.cols)] - left;
    const top = this.lines[y];
    const h = this.lines[y + 1] - top;
    const colors = this.theme.colors;
    if (marks & CURSOR_MARKS.block) {
      bg = rgbOf(colors.cursor);
      fg = rgbOf(colors.cursorAccent);
    }
    if (glyph === ' ' || width === 0) {  // width 0: the second half of a wide glyph, drawn by the first
      ctx.fillStyle = css(bg);
      ctx.fillRect(left, top, w, h);
    } else {
      ctx.drawImage(this.sprite(glyph, fg, bg, w, h), left, top);
    }
    this.drawCursor(marks, left, top, w, h, colors);
  }

  // A glyph in its colours, drawn once into cells of its own and copied from there: a copy costs
  // a fraction of drawing the text. Within its cells, so that no glyph's overhang stays behind
  // when only its neighbour changes.
  sprite(glyph, fg, bg, w, h) {
    const key = `${w} ${h} ${fg} ${bg} ${glyph}`;
    let sprite = this.sprites.get(key);
    if (sprite) return sprite;
    if (this.sprites.size >= MAX_SPRITES) this.sprites.clear();
    sprite = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(w, h)
      : Object.assign(document.createElement('canvas'), { width: w, height: h });
    const ctx = sprite.getContext('2d', { alpha: false });
    ctx.fillStyle = css(bg);
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = css(fg);
    const block = BLOCKS.get(glyph);
    if (block) {
      const xs = [0, Math.round(w / 2), w];
      const ys = [0, Math.round(h / 2), h];
      ctx.fillRect(xs[block[0]], ys[block[1]], xs[block[2]] - xs[block[0]], ys[block[3]] - ys[block[1]]);
    } else {
      ctx.font = this.font;
      ctx.scale(1, h / this.fontRowHeight);
      ctx.fillText(glyph, 0, this.baseline);
    }
    // A bitmap copies faster than the canvas it was drawn on.
    if (sprite.transferToImageBitmap) sprite = sprite.transferToImageBitmap();
    this.sprites.set(key, sprite);
    return sprite;
  }

  // The cursor as xterm.js's DOM renderer draws it: a line of one CSS pixel under the cell, a
  // bar of the cursor's width, or an outline of one CSS pixel while the screen has no focus.
  drawCursor(marks, left, top, w, h, colors) {
    if (!(marks & (CURSOR_MARKS.underline | CURSOR_MARKS.bar | CURSOR_MARKS.outline))) return;
    const { ctx } = this;
    const px = Math.max(1, Math.round((this.browser.dpr * h) / this.fontRowHeight));
    ctx.fillStyle = css(rgbOf(colors.cursor));
    if (marks & CURSOR_MARKS.underline) ctx.fillRect(left, top + h - px, w, px);
    if (marks & CURSOR_MARKS.bar) ctx.fillRect(left, top, Math.min(w, px * this.options.cursorWidth), h);
    if (marks & CURSOR_MARKS.outline) {
      ctx.fillRect(left, top, w, px);
      ctx.fillRect(left, top + h - px, w, px);
      ctx.fillRect(left, top, px, h);
      ctx.fillRect(left + w - px, top, px, h);
    }
  }
}

// Whether this browser draws a 2D canvas desynchronized when asked to.
function drawsDesynchronized() {
  const probe = document.createElement('canvas').getContext('2d', { desynchronized: true });
  return probe?.getContextAttributes?.().desynchronized === true;
}

function rgbOf(color) {
  return color.rgba >>> 8;
}

function css(rgb) {
  return `#${(rgb | 0x1000000).toString(16).slice(1)}`;
}
