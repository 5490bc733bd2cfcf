// The captures the page offers a played card: the same choices the table allows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { captureChoice, valueOf } from "../src/cards";

// Codes: (rank - 1) * 4 + suit; jacks 40..43 (8), queens 44..47 (9), kings 48..51 (10).
test("values of the pack's ranks", () => {
  assert.deepEqual([0, 4, 24, 27, 40, 44, 51].map(valueOf), [1, 2, 7, 7, 8, 9, 10]);
});

test("capture choices", () => {
  const cases: { what: string; card: number; table: number[]; aces: boolean; options: number[][] }[] = [
    { what: "nothing adds up: laid down", card: 24, table: [0, 48], aces: true, options: [] },
    { what: "a single of the same value goes alone, even beside a sum", card: 8, table: [0, 4, 9], aces: true, options: [[9]] },
    { what: "two singles: either", card: 8, table: [9, 10], aces: true, options: [[9], [10]] },
    { what: "sums of several cards", card: 24, table: [0, 20, 4, 12, 48], aces: true, options: [[0, 20], [0, 4, 12]] },
    { what: "the ace takes the whole table where aces take all", card: 1, table: [4, 48, 40], aces: true, options: [[4, 48, 40]] },
    { what: "elsewhere the ace takes only an ace", card: 1, table: [0, 48], aces: false, options: [[0]] },
    { what: "an ace on an empty table is laid down", card: 1, table: [], aces: true, options: [] },
  ];
  for (const c of cases) {
    const got = captureChoice(c.card, c.table, c.aces).options.map((o) => [...o].sort((a, b) => a - b));
    const want = c.options.map((o) => [...o].sort((a, b) => a - b));
    assert.deepEqual(got.sort(), want.sort(), c.what);
  }
});
