// The page's texts in every language: each catalogue has every text with its placeholders, each letter is one
// the font draws, and the page picks the browser's language.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { CATALOGUES, KEYS } from "quindora:catalogues";
import { format, pickLanguage, TEXTS, useLanguage } from "../src/texts";
import { fitText, glyphCell, textWidth, wideCell } from "../src/render";
import { WIDE_RANGES } from "../src/glyphs";

// The wider font sheets' ranges as the game and the pack builder have them (this file sits in web/.test-out).
const glyphSet = readFileSync(new URL("../../src/i18n/glyph_set.h", import.meta.url), "utf8");
const RANGES = [...glyphSet.matchAll(/\{0x([0-9A-F]+), 0x([0-9A-F]+)\}/g)].map(
  (m) => [parseInt(m[1], 16), parseInt(m[2], 16)] as [number, number],
);

// printf's conversions of a text as "position type", in position order, whichever way they are written.
function conversions(text: string): string[] {
  let next = 0;
  return [...text.matchAll(/%(?:(\d+)\$)?([sd])/g)].map((m) => `${m[1] ? Number(m[1]) : ++next}${m[2]}`).sort();
}

test("the page's glyph ranges are the game's", () => {
  assert.deepEqual(WIDE_RANGES, RANGES);
});

test("the six languages", () => {
  assert.deepEqual(Object.keys(CATALOGUES).sort(), ["de", "el", "es", "fr", "it", "pt"]);
});

test("every language has every text, its placeholders intact, in letters the font has", () => {
  for (const [ll, catalogue] of Object.entries(CATALOGUES)) {
    for (const key of KEYS) {
      const msgid = key.split("\u0004").pop() ?? key;
      const text = catalogue[key];
      assert.ok(text, `${ll}: no translation of "${msgid}"`);
      assert.deepEqual(conversions(text), conversions(msgid), `${ll}: "${text}" for "${msgid}"`);
      for (const ch of text) {
        const code = ch.codePointAt(0) ?? 0;
        const drawn = (code >= 32 && code <= 126) || wideCell(RANGES, code) > 0;
        assert.ok(drawn, `${ll}: "${text}" has ${ch} (U+${code.toString(16)}), which the font lacks`);
      }
    }
  }
});

test("the browser's first language the page speaks, else English", () => {
  const cases: [string[], string][] = [
    [["el-GR", "en"], "el"],
    [["pt-BR"], "pt"],
    [["en-US", "de-DE"], "en"],
    [["nl-NL", "fr-CA", "it"], "fr"],
    [["ja", "zh-Hans"], "en"],
    [[], "en"],
  ];
  for (const [preferred, want] of cases) assert.equal(pickLanguage(preferred), want, preferred.join(","));
});

test("English as it was, and texts in the language chosen", () => {
  useLanguage("en");
  assert.equal(TEXTS.joinHeading, "Sit down at a table");
  assert.equal(TEXTS.lobbySeat(2, "Ann", true), "Seat 2: Ann - you");
  assert.equal(TEXTS.notice(3, "Bo", "Ann"), "Bo takes Ann's seat");
  assert.equal(TEXTS.scoreHead, "  We  )    They   ");
  useLanguage("el");
  assert.equal(TEXTS.scoreCoins, "Χρυσά:");
  assert.equal(TEXTS.seatN(1), CATALOGUES.el["Seat %d"].replace("%d", "1"));
  useLanguage("en");
});

test("printf's placeholders, in order or by position", () => {
  assert.equal(format("%d of %d", 3, 7), "3 of 7");
  assert.equal(format("%2$s prend la place de %1$s", "Bo", "Ann"), "Ann prend la place de Bo");
  assert.equal(format("100%% %s", "x"), "100% x");
});

test("glyph cells: ASCII, the wider sheet, the placeholder, and no wider sheet", () => {
  const index = { font: { cell: [19, 27] as [number, number], columns: 20, advance: 17, first: 32, last: 126 }, wide: { columns: 20, ranges: RANGES } };
  const cases: { what: string; code: number; wide: boolean; from: string; cell: number }[] = [
    { what: "a space draws nothing", code: 32, wide: true, from: "ascii", cell: -1 },
    { what: "an ASCII letter", code: 65, wide: true, from: "ascii", cell: 33 },
    { what: "the first of Latin-1", code: 0xa0, wide: true, from: "wide", cell: 1 },
    { what: "a Greek letter", code: 0x3a3, wide: true, from: "wide", cell: wideCell(RANGES, 0x3a3) },
    { what: "a letter neither sheet has: the placeholder", code: 0x4e2d, wide: true, from: "wide", cell: 0 },
    { what: "without the wider sheet: a question mark", code: 0x3a3, wide: false, from: "ascii", cell: 31 },
  ];
  for (const c of cases) {
    const got = glyphCell(index, c.code, "ascii", c.wide ? "wide" : undefined);
    assert.deepEqual([got.from, got.cell], [c.from, c.cell], c.what);
  }
  assert.ok(wideCell(RANGES, 0x3a3) > wideCell(RANGES, 0x3a1), "the cells follow the ranges' order");
});

test("a text fits its place: at its size, smaller, or shortened with an ellipsis", () => {
  const f = { cell: [19, 27] as [number, number], advance: 17 };
  const cases: { what: string; text: string; room: number; k: number; shown: string }[] = [
    { what: "room to spare", text: "Your turn", room: 400, k: 1, shown: "Your turn" },
    { what: "a little long: smaller", text: "Σειρά σου", room: 100, k: 100 / textWidth(9, 1, f), shown: "Σειρά σου" },
    { what: "far too long: half size, shortened", text: "Warte auf die anderen Spieler am Tisch", room: 100, k: 0.5, shown: "Warte auf…" },
  ];
  for (const c of cases) {
    const got = fitText(c.text, c.room, 1, f);
    assert.equal(got.chars.join(""), c.shown, c.what);
    assert.ok(Math.abs(got.k - c.k) < 1e-9, `${c.what}: scale ${got.k}`);
    assert.ok(textWidth(got.chars.length, got.k, f) <= c.room + 1e-9, `${c.what}: wider than its place`);
  }
});
