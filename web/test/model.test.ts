// The seat's picture of a table, driven by the table's messages: seats turned to the player's view, plays
// and captures landing where they go, the capture choice, the score page and a hand told again at once.
import { test } from "node:test";
import assert from "node:assert/strict";
import { TableModel } from "../src/model";
import { viewDigest, type Message } from "../src/protocol";

const token = Uint8Array.from({ length: 16 }, (_, i) => i + 1);
const welcome = (seat: number): Message => ({ type: "welcome", seat, token, code: "K7M2QX", acesMode: true, level: 0, watching: false, silenceMs: 15000 });
const deal = (cards: number[], table: number[], firstSeat = 0, round = 1): Message => ({
  type: "deal", handNo: 0, firstSeat, round, cards, table, stock: round === 1 ? 24 : round === 2 ? 12 : 0, matchWe: 3, matchThey: 5,
});
const played = (seat: number, card: number, taken: number[], playNo: number, digest = 0): Message => ({
  type: "played", seat, card, taken, sweep: false, playNo, digest,
});

// A model seated at `seat` whose every step is shown at once.
function seated(seat: number): TableModel {
  const m = new TableModel();
  m.instant = true;
  m.receive(welcome(seat), 0);
  m.receive({ type: "seats", started: true, seats: [0, 1, 2, 3].map((s) => ({ who: 1, name: `P${s}` })) }, 0);
  return m;
}

test("the player's seat is local seat 0 and their side is WE", () => {
  const m = seated(1);
  assert.deepEqual(m.seatNames(), ["P1", "P2", "P3", "P0"]);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40], 0), 0);
  // The table gives seats 0 and 2 first; seat 1 sees its own side first.
  assert.deepEqual([m.matchWe, m.matchThey], [5, 3]);
  assert.equal(m.nextSeat(), 3); // table seat 0 plays first, three seats on from this one
});

test("a play and a capture land where they go, and the digest of the view matches the table's", () => {
  const m = seated(0);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40]), 0);
  // Seat 0 lays the seven of cups down (nothing adds up to 7).
  const afterFirst = viewDigest({ hand: [0, 5], handSizes: [2, 3, 3, 3], stock: 24, table: [2, 3, 51, 40, 26], ownPile: [], otherPile: [], ownSweeps: 0, otherSweeps: 0, playNo: 1 });
  m.receive(played(0, 26, [], 1, afterFirst), 0);
  // Seat 1 (THEY) takes the king with another king.
  const afterSecond = viewDigest({ hand: [0, 5], handSizes: [2, 2, 3, 3], stock: 24, table: [2, 3, 40, 26], ownPile: [], otherPile: [48, 51], ownSweeps: 0, otherSweeps: 0, playNo: 2 });
  m.receive(played(1, 48, [51], 2, afterSecond), 0);
  assert.deepEqual(m.piles, [[], [48, 51]]);
  assert.deepEqual(m.table.map((t) => t.code).sort((a, b) => a - b), [2, 3, 26, 40]);
  assert.deepEqual(m.handCounts, [2, 2, 3, 3]);
  assert.equal([m.checked, m.desyncs].join(), "2,0");
  m.receive(played(2, 49, [], 3, 12345), 0); // a digest that is not the view's
  assert.equal(m.desyncs, 1);
});

test("the capture choice: one way plays at once, several ask for the table's cards", () => {
  const m = seated(0);
  // Hand: 2 of clubs (4), 7 of clubs (24), queen (44); table: ace, 6, 2 of cups, king.
  m.receive(deal([4, 24, 44], [0, 20, 6, 48]), 0);
  assert.equal(m.status(), "Your turn");
  m.chooseHandCard(24); // 7: ace + 6 is the only sum
  assert.deepEqual(m.takeOutgoing(), [{ type: "play", card: 24, taken: [0, 20] }]);
  assert.equal(m.myTurn(), false, "no second play before the first comes back");
  m.receive(played(0, 24, [0, 20], 1), 0);
  for (let s = 1; s <= 3; ++s) m.receive(played(s, [1, 2, 3][s - 1] === 1 ? 9 : s === 2 ? 13 : 17, [], s + 1), 0);
  // Table now: 2 of cups (6), king (48), 9, 13, 17 (a 3, a 4, a 5). The queen (9) has three ways.
  m.chooseHandCard(44);
  assert.equal(m.chosenCard, 44);
  assert.equal(m.status(), "Choose cards: 0 of 9");
  m.toggleTableCard(13);
  assert.equal(m.status(), "Choose cards: 4 of 9");
  m.toggleTableCard(17); // 4 + 5 = 9: a capture the rules allow, sent at once
  assert.deepEqual(m.takeOutgoing(), [{ type: "play", card: 44, taken: [13, 17] }]);
});

test("a seat taken back mid-hand is shown at once, with no flight and no sound", () => {
  const m = new TableModel();
  m.instant = true;
  m.receive(welcome(2), 0);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40], 2), 0);
  m.receive(played(2, 26, [], 1), 0);
  m.receive(played(3, 50, [51], 2), 0);
  assert.equal(m.flights().length, 0);
  assert.deepEqual(m.takeSounds(), []);
  assert.deepEqual(m.hand, [0, 5, null]);
  assert.deepEqual(m.piles, [[], [50, 51]]);
});

test("played live, a capture flies, pauses and gathers before the next play shows", () => {
  const m = seated(0);
  m.instant = false;
  m.receive(deal([0, 5, 26], [2, 3, 51, 40]), 0);
  m.receive(played(0, 0, [2], 1), 100); // queued behind the deal's flights
  assert.equal(m.playNo, 0);
  m.advance(500);
  assert.ok(m.playNo === 1 && m.flights().length > 0, "the played card flies");
  m.advance(10000);
  assert.deepEqual(m.piles[0].sort((a, b) => a - b), [0, 2]);
  assert.ok(m.takeSounds().includes("flip"));
});

test("the score page is written from the player's side, rows starting again on a full page", () => {
  const m = seated(1);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40], 0), 0);
  const side = (points: number) => ({ cards: 20, coins: 5, seven: 0, prime: 60, sweeps: 0, points });
  m.receive({ type: "handEnd", handNo: 5, we: side(1), they: side(4), matchWe: 22, matchThey: 16, matchOver: true }, 0);
  const page = m.scorePage!;
  assert.deepEqual([page.we.points, page.they.points], [4, 1]);
  assert.deepEqual(page.rows, [[12, 21], [4, 1]]);
  assert.equal(page.result, "We lost!");
  m.next();
  m.next();
  assert.deepEqual(m.takeOutgoing(), [{ type: "next" }]);
});

test("a watcher sees the hand by its backs and sits down with its cards at the next deal", () => {
  const m = new TableModel();
  m.instant = true;
  m.receive({ ...(welcome(3) as Extract<Message, { type: "welcome" }>), token: new Uint8Array(16), watching: true }, 0);
  m.receive(deal([], [2, 3, 51, 40], 0), 0);
  assert.equal(m.handKnown, false);
  assert.equal(m.myTurn(), false);
  assert.equal(m.status(), "You watch this hand and sit down at the next deal");
  // The public view: no cards of its own, hand sizes counted from the seat it waits for.
  const publicView = viewDigest({ hand: [], handSizes: [3, 2, 3, 3], stock: 24, table: [2, 3, 51, 40, 26], ownPile: [], otherPile: [], ownSweeps: 0, otherSweeps: 0, playNo: 1 });
  m.receive(played(0, 26, [], 1, publicView), 0);
  assert.equal(m.desyncs, 0);
  m.receive(welcome(3), 0);
  m.receive(deal([4, 8, 12], [], 0, 2), 0);
  assert.equal(m.watching, false);
  assert.deepEqual(m.hand, [4, 8, 12]);
});

test("a hand told again on the same connection is shown once, from its start", () => {
  const m = seated(0);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40]), 0);
  m.receive(played(0, 26, [], 1), 0);
  m.receive(played(1, 27, [], 2), 0);
  m.instant = false;
  // The table played this seat's turn itself and tells the hand again: the same deal and plays.
  m.receive(welcome(0), 0);
  assert.equal(m.instant, true);
  m.receive(deal([0, 5, 26], [2, 3, 51, 40]), 0);
  m.receive(played(0, 26, [], 1), 0);
  m.receive(played(1, 27, [], 2), 0);
  assert.deepEqual(m.table.map((t) => t.code), [2, 3, 51, 40, 26, 27]);
  assert.deepEqual(m.hand, [0, 5, null]);
  assert.deepEqual(m.handCounts, [2, 2, 3, 3]);
  assert.equal(m.playNo, 2);
});
