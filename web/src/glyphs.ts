// The characters the game's fonts draw beyond ASCII, as the wider font sheets hold them: the table sends
// names in these letters, and nothing else. The same ranges as the game's (a unit test compares them).
export const WIDE_RANGES: readonly [number, number][] = [
  [0x00a0, 0x00ff], // Latin-1: no-break space, « » ¿ ¡ · ° and the accented letters
  [0x0152, 0x0153], // Œ œ
  [0x0178, 0x0178], // Ÿ
  [0x037e, 0x037e], // the Greek question mark
  [0x0384, 0x038a], // tonos, dialytika with tonos, Ά, the ano teleia, Έ Ή Ί
  [0x038c, 0x038c], // Ό
  [0x038e, 0x03a1], // Ύ Ώ ΐ and the capitals Α to Ρ
  [0x03a3, 0x03ce], // the capitals Σ to Ω, Ϊ Ϋ, the small letters, final ς
  [0x2009, 0x2009], // thin space
  [0x2013, 0x2014], // en and em dash
  [0x2018, 0x201a], // ‘ ’ ‚
  [0x201c, 0x201e], // “ ” „
  [0x2022, 0x2022], // bullet
  [0x2026, 0x2026], // …
  [0x2039, 0x203a], // ‹ ›
  [0x202f, 0x202f], // narrow no-break space
];

/** Whether the game's fonts draw the character `code`. */
export function drawable(code: number): boolean {
  return (code >= 32 && code <= 126) || WIDE_RANGES.some(([first, last]) => code >= first && code <= last);
}
