// The table's places on windows from a phone held either way to a 4K screen: everything on the screen,
// the player's hand at the bottom left, and no table place over the hand or its status line.
import { test } from "node:test";
import assert from "node:assert/strict";
import { computeLayout, type Rect } from "../src/layout";

const overlap = (a: Rect, b: Rect) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const onScreen = (r: Rect, w: number, h: number) => r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h;

test("every window size from a phone to 4K lays the table out", () => {
  const sizes = [[360, 640], [640, 360], [390, 844], [800, 600], [1280, 800], [1920, 1080], [3840, 2160]];
  for (const [w, h] of sizes) {
    for (const [cw, ch] of [[91, 151], [99, 153], [84, 153]]) {
      const l = computeLayout(w, h, cw, ch);
      const what = `${w}x${h}, cards ${cw}x${ch}`;
      for (const r of [...l.hand, ...l.table, l.stock, ...l.piles, ...l.others.slice(1).flatMap((o) => o.slots)]) {
        assert.ok(onScreen(r, w, h), `${what}: ${JSON.stringify(r)} off the screen`);
      }
      for (const r of l.hand) assert.ok(r.x + r.w / 2 < w / 2 && r.y + r.h / 2 > h / 2, `${what}: the hand is not at the bottom left`);
      for (const t of l.table) {
        assert.ok(!l.hand.some((r) => overlap(r, t)), `${what}: a table place over the hand`);
        assert.ok(!overlap(t, l.status), `${what}: a table place over the status line`);
      }
      // A phone on its side is the tightest: 360 pixels high for the partner's hand, two rows of table
      // places and the player's hand give cards a little under half the pack's size.
      assert.ok(l.card.w >= 0.45 * cw, `${what}: cards drawn too small to read`);
    }
  }
});
