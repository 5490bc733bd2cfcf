// The cards of the pack as the rules see them: values, suits, and which captures a played card may make.

/** Rank 1..7, 11 (jack), 12 (queen), 13 (king). */
export function rankOf(code: number): number {
  return Math.floor(code / 4) + 1;
}
/** Suit inside a code: 0 clubs (batons), 1 diamonds (coins), 2 hearts (cups), 3 spades (swords). */
export function suitOf(code: number): number {
  return code % 4;
}
/** What a card counts in a capture: ace 1 .. seven 7, jack 8, queen 9, king 10. */
export function valueOf(code: number): number {
  const rank = rankOf(code);
  return rank <= 7 ? rank : rank - 3;
}

export const RANK_TEXT = ["?", "A", "2", "3", "4", "5", "6", "7", "", "", "", "J", "Q", "K"];

export interface CaptureChoice {
  /** Every set of table cards the card may take; empty when it can only be laid down. */
  options: number[][];
  /** The card takes the whole table by itself (an ace where aces take all). */
  takesAll: boolean;
  /** Only single cards may go: one of the card's own value lies there. */
  singleOnly: boolean;
}

// Every subset of the table whose values add up to `v`, as lists of codes.
function sums(table: number[], v: number): number[][] {
  const out: number[][] = [];
  const walk = (from: number, left: number, chosen: number[]): void => {
    if (left === 0) {
      out.push([...chosen]);
      return;
    }
    for (let i = from; i < table.length; ++i) {
      const value = valueOf(table[i]);
      if (value > left) continue;
      chosen.push(table[i]);
      walk(i + 1, left - value, chosen);
      chosen.pop();
    }
  };
  walk(0, v, []);
  return out;
}

/**
 * What the rules allow a card played onto `table`: an ace where aces take all takes every card there; a
 * card of the same value must be taken alone; otherwise any sum of table cards of the card's value; a
 * card that can take must.
 */
export function captureChoice(card: number, table: number[], acesMode: boolean): CaptureChoice {
  const v = valueOf(card);
  if (acesMode && v === 1 && table.length > 0) return { options: [[...table]], takesAll: true, singleOnly: false };
  const singles = table.filter((c) => valueOf(c) === v);
  if (singles.length > 0) return { options: singles.map((c) => [c]), takesAll: false, singleOnly: true };
  return { options: sums(table, v), takesAll: false, singleOnly: false };
}

/** Whether `selected` is one of the captures the choice allows (in any order). */
export function isAllowed(choice: CaptureChoice, selected: number[]): boolean {
  const key = (cards: number[]): string => [...cards].sort((a, b) => a - b).join(",");
  const want = key(selected);
  return choice.options.some((o) => key(o) === want);
}

/** The sum of the cards' values. */
export function sumOf(cards: number[]): number {
  return cards.reduce((s, c) => s + valueOf(c), 0);
}
