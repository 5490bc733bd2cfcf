// The page's codec against the byte strings the game's own protocol test reads: each valid case decodes to
// its message and encodes back to its bytes; each malformed one is refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { decode, encode, Malformed, viewDigest, type Message } from "../src/protocol";

interface Case {
  name: string;
  hex: string;
  message?: Record<string, unknown>;
  error?: boolean;
}
const file = fileURLToPath(new URL("../../tests/net/protocol_vectors.json", import.meta.url));
const cases = (JSON.parse(readFileSync(file, "utf8")) as { cases: Case[] }).cases;
const bytes = (hex: string) => Uint8Array.from(hex.match(/../g) ?? [], (h) => parseInt(h, 16));
const hexOf = (b: Uint8Array) => Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
// Tokens are bytes in the page and hex in the file.
const plain = (m: Message) => JSON.parse(JSON.stringify(m, (_k, v) => (v instanceof Uint8Array ? hexOf(v) : v)));

test("every valid vector decodes to its message and back to its bytes", () => {
  const valid = cases.filter((c) => !c.error);
  assert.ok(valid.length > 0);
  for (const c of valid) {
    const m = decode(bytes(c.hex));
    assert.deepEqual(plain(m), c.message, c.name);
    assert.equal(hexOf(encode(m)), c.hex, c.name);
  }
});

test("every malformed vector is refused", () => {
  for (const c of cases.filter((c) => c.error)) {
    assert.throws(() => decode(bytes(c.hex)), Malformed, c.name);
  }
});

test("a hello of another version is read for its version only", () => {
  const m = decode(Uint8Array.from([0x01, 0x00, 0x09, 0xff, 0xff, 0xff]));
  assert.equal(m.type === "hello" && m.version, 9);
});

test("a name typed outside the font's range is sent as typed, cut to the field", () => {
  const name = "Zoé".repeat(30); // 4 bytes of UTF-8 each time: cut at 64 bytes
  const b = encode({ type: "hello", version: 2, code: "A", name, seat: -1, token: new Uint8Array(16) });
  assert.equal(b[5], 64);
  assert.equal(b.length, 1 + 2 + 2 + 1 + 64 + 1 + 16);
});

test("the view digest ignores the order of cards but not where they lie", () => {
  const facts = { hand: [3, 9, 20], handSizes: [3, 3, 3, 2], stock: 12, table: [0, 5], ownPile: [7, 6], otherPile: [11], ownSweeps: 0, otherSweeps: 0, playNo: 13 };
  const shuffled = { ...facts, hand: [20, 3, 9], table: [5, 0] };
  const moved = { ...facts, ownPile: [7], otherPile: [6, 11] };
  assert.equal(viewDigest(facts), viewDigest(shuffled));
  assert.notEqual(viewDigest(facts), viewDigest(moved));
  // FNV-1a of the empty view's bytes stays within 32 bits, unsigned.
  const d = viewDigest({ hand: [], handSizes: [0, 0, 0, 0], stock: 0, table: [], ownPile: [], otherPile: [], ownSweeps: 0, otherSweeps: 0, playNo: 36 });
  assert.ok(d >= 0 && d <= 0xffffffff && Number.isInteger(d));
});

test("names in UTF-8, as the table cleans them", () => {
  const seats = (name: Uint8Array) => Uint8Array.of(0x83, 1, 1, name.length, ...name, 0, 0, 0, 0, 0, 0);
  const utf8 = (s: string) => new TextEncoder().encode(s);
  const cases: { what: string; bytes: Uint8Array; name?: string }[] = [
    { what: "Greek letters", bytes: utf8("Νίκος"), name: "Νίκος" },
    { what: "sixteen accented letters in 32 bytes", bytes: utf8("é".repeat(16)), name: "é".repeat(16) },
    { what: "seventeen characters", bytes: utf8("é".repeat(17)) },
    { what: "bytes that are not UTF-8", bytes: Uint8Array.of(0xce) },
    { what: "a character the fonts lack", bytes: utf8("中") },
  ];
  for (const c of cases) {
    if (c.name === undefined) assert.throws(() => decode(seats(c.bytes)), Malformed, c.what);
    else assert.equal((decode(seats(c.bytes)) as { seats: { name: string }[] }).seats[0].name, c.name, c.what);
  }
});
