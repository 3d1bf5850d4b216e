// The page's own words, in the game's two languages: the page speaks the language its game is
// played in. In a text, `…` marks a key (drawn as <kbd>) and | where a word may break. What
// shows before the page's script runs ("Loading…", the file that did not come) stands in
// index.html in both.

export const WORDS = {
  fi: {
    legend: '`↑` `↓` valitse · `Enter` hyväksy · `Esc` jätä ottelu · `1`–`5` rivi ja määrä · `y` `n` vastaa · '
      + '`a` takaisin · `Shift+Tab` näihin säätimiin, `Tab` takaisin',
    legendClose: 'Piilota näppäinrivi',
    turnHint: 'Käännä laite vaakaan, niin ruutu on suurempi.',
    keys: 'Näppäimet',
    sound: 'Ääni',
    fullscreen: 'Koko näyttö',
    settings: 'Vastustaja, kieli ja ääni',
    opponent: 'Vastustaja',
    people: 'kaksi pelaajaa',
    computer: 'kone',
    easy: 'kone, helppo',
    language: 'Kieli',
    choiceNote: 'Vaihto aloittaa pelin alusta.',
    askAbandon: 'Peli alkaa alusta, ja kesken oleva ottelu jää kesken. Aloitetaanko alusta?',
    again: 'Pelaa uudelleen',
    ended: 'Peli on päättynyt. Pelaa uudelleen aloittaa sen alusta.',
    screen: 'Pelin ruutu: sen teksti luetaan sitä mukaa kuin se muuttuu',
    spoken: 'Ruudun teksti',
    moveKeys: 'Liikkumisnäppäimet',
    answerKeys: 'Vastausnäppäimet',
    noStorage: 'Selain ei anna sivulle tallennustilaa: voittajat säilyvät vain, kunnes se suljetaan.',
  },
  en: {
    legend: '`↑` `↓` choose · `Enter` go · `Esc` leave a match · `1`–`5` row and count · `y` `n` answer · '
      + '`a` go back · `Shift+Tab` to these controls, `Tab` back',
    legendClose: 'Hide the keys line',
    turnHint: 'Turn the device sideways for a larger screen.',
    keys: 'Keys',
    sound: 'Sound',
    fullscreen: 'Full|screen',
    settings: 'Opponent, language and sound',
    opponent: 'Opponent',
    people: 'two players',
    computer: 'computer',
    easy: 'computer, easy',
    language: 'Language',
    choiceNote: 'A change starts the game anew.',
    askAbandon: 'The game starts anew, and the match in progress is abandoned. Start anew?',
    again: 'Play again',
    ended: 'The game has ended. Play again starts it anew.',
    screen: 'The game\'s screen: its text is read out as it changes',
    spoken: 'The screen\'s text',
    moveKeys: 'Moving keys',
    answerKeys: 'Answer keys',
    noStorage: 'This browser gives the page no storage: the winners are kept only until it is closed.',
  },
};

// `text` as the children of `element`: keys as <kbd>, break chances as <wbr>.
function fill(element, text) {
  element.replaceChildren(...text.split(/(`[^`]*`|\|)/).filter(Boolean).map((part) => {
    if (part === '|') return document.createElement('wbr');
    if (!part.startsWith('`')) return document.createTextNode(part);
    const key = document.createElement('kbd');
    key.textContent = part.slice(1, -1);
    return key;
  }));
}

// Puts the words of `language` in the page: [data-word] elements' text, [data-word-label]
// elements' accessible name.
export function showWords(root, language) {
  const words = WORDS[language];
  for (const element of root.querySelectorAll('[data-word]')) fill(element, words[element.dataset.word]);
  for (const element of root.querySelectorAll('[data-word-label]')) element.setAttribute('aria-label', words[element.dataset.wordLabel]);
}
