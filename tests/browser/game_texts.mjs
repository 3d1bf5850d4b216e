// The game's texts as src/scenes/texts.hpp writes them, for the tests that check that a screen
// shows one of them: read from the game's own table rather than copied.
//   texts('kFarewellLines')         the Finnish texts of a table (or of one text), in order
//   texts('kFarewellLines', 'en')   the English ones

import { readFileSync } from 'node:fs';

const TEXTS_HPP = new URL('../../src/scenes/texts.hpp', import.meta.url);
const LITERAL = String.raw`"(?:[^"\\]|\\.)*"`;
// A text in one language only, or a Finnish and an English one in braces.
const ENTRY = new RegExp(String.raw`\{\s*(${LITERAL})\s*,\s*(${LITERAL})\s*\}|(${LITERAL})`, 'g');

const unquote = (literal) => literal.slice(1, -1).replace(/\\(.)/g, '$1');

export function texts(name, language = 'fi') {
  const source = readFileSync(TEXTS_HPP, 'utf8');
  // One text (Text) or a table of them (std::array<Text, N>), up to the ";" that ends a line.
  const m = source.match(new RegExp(String.raw`constexpr\s+(Text|std::array<\w+, \d+>)\s+${name}\s*=\s*([\s\S]*?);[ \t]*$`, 'm'));
  if (!m) throw new Error(`no text ${name} in ${TEXTS_HPP.pathname}`);
  const body = m[1] === 'Text' ? m[2] : m[2].trim().slice(1, -1);
  return [...body.matchAll(ENTRY)].map(([, fi, en, same]) => unquote(same ?? (language === 'fi' ? fi : en)));
}
