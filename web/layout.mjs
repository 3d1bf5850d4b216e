// Where the screen, the on-screen keys and the page's lines stand, for a room of any size: the
// screen as large as the room allows, nothing over it, every key large enough for a finger, and
// the keys where they leave the screen the most room. Pure: sizes in, rectangles out (CSS
// pixels, from the room's top left corner).

export const KEY_MIN_PX = 44;  // a finger's size
const GAP_PX = 6;  // between keys, and between the screen and the line under it
const PAD_PX = 6;  // around a group of keys
const RING_PX = 3;  // around the screen, for the ring that shows it has the focus
const KEY_MAX_WIDE_PX = 96;  // beside the screen keys grow no wider; the rest is black around it
// A turn of the device is worth a word when the screen would be this much larger.
export const TURN_GAIN = 1.25;

const MOVE = ['Up', 'Down', 'Esc'];
const ANSWER_ROWS = [['1', '2'], ['3', '4'], ['5', 'a'], ['y', 'n'], ['Enter']];
// The keys under the screen, by how many stand in a row.
const STRIPS = {
  12: [['Up', 'Down', 'Esc', '1', '2', '3', '4', '5', 'a', 'y', 'n', 'Enter']],
  6: [['Up', 'Down', 'Esc', 'y', 'n', 'Enter'], ['1', '2', '3', '4', '5', 'a']],
  4: [['Up', 'Down', 'Esc', 'Enter'], ['1', '2', '3', '4'], ['5', 'a', 'y', 'n']],
  3: [['Up', 'Down', 'Esc'], ['1', '2', '3'], ['4', '5', 'a'], ['y', 'n', 'Enter']],
};

const rect = (left, top, width, height) => ({ left, top, width, height });

// The screen within `width` × `height`: as wide as the room allows at the font's own shape
// (`aspect`, its width over its height), its rows up to `maxStretch` times taller where the
// room is taller than that; with the ring around it.
function fitScreen(room, width, height) {
  const w = Math.max(0, Math.min(width - 2 * RING_PX, (height - 2 * RING_PX) * room.aspect));
  const h = Math.max(0, Math.min(height - 2 * RING_PX, (w / room.aspect) * room.maxStretch));
  return { width: w + 2 * RING_PX, height: h + 2 * RING_PX };
}

// `count` boxes of equal size in `length`, `GAP_PX` apart, from `start`.
function split(start, length, count) {
  const size = (length - (count - 1) * GAP_PX) / count;
  return Array.from({ length: count }, (_, i) => ({ start: start + i * (size + GAP_PX), size }));
}

// Keys beside the screen: the moving keys on the left under the page's controls, the answers
// on the right.
function besides(room) {
  const height = room.height - room.noteHeight;
  const controls = room.controls * KEY_MIN_PX + Math.max(0, room.controls - 1) * GAP_PX;
  const leftNeeds = controls + (room.controls ? GAP_PX : 0) + MOVE.length * KEY_MIN_PX + (MOVE.length - 1) * GAP_PX + 2 * PAD_PX;
  const rightNeeds = ANSWER_ROWS.length * KEY_MIN_PX + (ANSWER_ROWS.length - 1) * GAP_PX + 2 * PAD_PX;
  const narrowest = 3 * KEY_MIN_PX + GAP_PX + 4 * PAD_PX;
  if (Math.max(leftNeeds, rightNeeds) > height || narrowest >= room.width) return null;
  const screen = fitScreen(room, room.width - narrowest, height);
  // What the screen leaves of the width widens the keys first.
  const wide = Math.min(KEY_MAX_WIDE_PX, KEY_MIN_PX + (room.width - narrowest - screen.width) / 3);
  const left = wide + 2 * PAD_PX;
  const right = 2 * wide + GAP_PX + 2 * PAD_PX;
  const middle = room.width - left - right;
  const keys = {};
  const moveTop = PAD_PX + controls + (room.controls ? GAP_PX : 0);
  split(moveTop, height - PAD_PX - moveTop, MOVE.length).forEach(({ start, size }, i) => {
    keys[MOVE[i]] = rect(PAD_PX, start, wide, size);
  });
  split(PAD_PX, height - 2 * PAD_PX, ANSWER_ROWS.length).forEach(({ start, size }, i) => {
    const row = ANSWER_ROWS[i];
    split(room.width - right + PAD_PX, right - 2 * PAD_PX, row.length).forEach((col, j) => {
      keys[row[j]] = rect(col.start, start, col.size, size);
    });
  });
  return {
    arrangement: 'besides',
    screen: rect(left + (middle - screen.width) / 2, (height - screen.height) / 2, screen.width, screen.height),
    bar: rect(PAD_PX, PAD_PX, wide, controls),
    barFlow: 'column',
    keys,
    end: rect(room.width - right, 0, right, height),
  };
}

// Keys under the screen, `perRow` in a row, the page's line between.
function under(room, perRow) {
  const rows = STRIPS[perRow];
  const height = room.height - room.noteHeight;
  const stripNeeds = rows.length * KEY_MIN_PX + (rows.length - 1) * GAP_PX + 2 * PAD_PX;
  if (perRow * KEY_MIN_PX + (perRow - 1) * GAP_PX + 2 * PAD_PX > room.width) return null;
  if (stripNeeds + room.barHeight + 2 * RING_PX >= height) return null;
  const screen = fitScreen(room, room.width, height - room.barHeight - stripNeeds);
  const stripTop = screen.height + room.barHeight;
  const keys = {};
  split(stripTop + PAD_PX, height - stripTop - 2 * PAD_PX, rows.length).forEach(({ start, size }, i) => {
    split(PAD_PX, room.width - 2 * PAD_PX, perRow).forEach((col, j) => {
      keys[rows[i][j]] = rect(col.start, start, col.size, size);
    });
  });
  return {
    arrangement: `under-${perRow}`,
    screen: rect((room.width - screen.width) / 2, 0, screen.width, screen.height),
    bar: rect(0, screen.height, room.width, room.barHeight),
    barFlow: 'row',
    keys,
    end: rect(0, stripTop, room.width, height - stripTop),
  };
}

// No keys: the screen, and the page's line under it, in the middle of the room.
function plain(room) {
  const height = room.height - room.noteHeight;
  const screen = fitScreen(room, room.width, height - room.barHeight - GAP_PX);
  const top = Math.max(0, (height - screen.height - GAP_PX - room.barHeight) / 2);
  const bar = rect(0, top + screen.height + GAP_PX, room.width, room.barHeight);
  return {
    arrangement: 'plain',
    screen: rect((room.width - screen.width) / 2, top, screen.width, screen.height),
    bar,
    barFlow: 'row',
    keys: {},
    end: bar,
  };
}

const area = (plan) => plan.screen.width * plan.screen.height;
// How far the keys are from square: 0 for square keys.
const keyShape = (plan) => Math.max(...Object.values(plan.keys).map((k) => Math.abs(Math.log(k.height / k.width))));

// The plan for `room`: { width, height, keys (shown or not), controls (how many of the page's
// buttons go with the keys), aspect and maxStretch (of the screen, see fitScreen), barHeight
// (the page's line), noteHeight (a note at the bottom, 0 for none) }. Of the ways to place the
// keys, the one with the largest screen; of equal screens, the one with the squarest keys.
export function planLayout(room) {
  let plan;
  if (!room.keys) {
    plan = plain(room);
  } else {
    const plans = [besides(room), ...Object.keys(STRIPS).map((n) => under(room, Number(n)))].filter(Boolean);
    if (!plans.length) plans.push(plain(room));
    const largest = Math.max(...plans.map(area));
    plan = plans.filter((p) => area(p) >= 0.99 * largest).sort((a, b) => keyShape(a) - keyShape(b))[0];
  }
  plan.note = room.noteHeight ? rect(0, room.height - room.noteHeight, room.width, room.noteHeight) : null;
  plan.grid = rect(plan.screen.left + RING_PX, plan.screen.top + RING_PX, plan.screen.width - 2 * RING_PX, plan.screen.height - 2 * RING_PX);
  return plan;
}

// How much larger the screen would be with the device turned: the ratio of the screens' widths,
// which is that of their fonts.
export function turnGain(room) {
  const now = planLayout(room);
  const turned = planLayout({ ...room, width: room.height, height: room.width });
  return turned.grid.width / now.grid.width;
}
