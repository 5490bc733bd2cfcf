// The seat's picture of the table: what the table's messages say, shown one step at a time so that cards
// fly where they go, and what the player may do now. No drawing and no sockets here: the page passes
// messages in, advances the clock, and sends what comes out.
import { captureChoice, isAllowed, sumOf, valueOf, RANK_TEXT, rankOf, type CaptureChoice } from "./cards";
import {
  Holder,
  isNoToken,
  noToken,
  viewDigest,
  type Message,
  type SeatInfo,
  type SideScore,
  type Token,
} from "./protocol";
import { TEXTS } from "./texts";

/** Where a card lies or flies, in the seat's own terms (local seat 0 is this player, side 0 is WE). */
export type Place =
  | { kind: "hand"; seat: number; slot: number }
  | { kind: "table"; slot: number }
  | { kind: "pile"; side: number }
  | { kind: "stock" };

export interface Flight {
  card: number; // -1: shown by its back
  from: Place;
  to: Place;
  start: number;
  duration: number;
}

export type SoundName = "flip" | "sign" | "shuffle" | "win" | "lose";

export interface ScorePage {
  we: SideScore;
  they: SideScore;
  rows: [number, number][]; // the page's rows of hand points, WE first
  matchWe: number;
  matchThey: number;
  result: string; // "We Won!", "We lost!" or ""
  matchOver: boolean;
}

interface TableCard {
  code: number;
  slot: number;
}

// The durations of the steps, in ms; the table's own pace at a player's speed is a little slower.
export const FLIGHT_MS = 280;
export const CAPTURE_PAUSE_MS = 260;
export const DEAL_MS = 420;
// How many cards the table can hold at once in its places.
export const TABLE_SLOTS = 16;

interface Step {
  flights: Flight[];
  endsAt: number;
  done: () => void;
}

type Queued = Extract<Message, { type: "deal" | "played" | "handEnd" | "matchEnd" }>;

export class TableModel {
  // ---- Who sits where ----
  seat = -1; // the table's number of this seat
  token: Token = noToken();
  code = "";
  acesMode = true;
  watching = false;
  started = false;
  seats: SeatInfo[] = [0, 1, 2, 3].map(() => ({ who: Holder.Computer, name: "" }));
  pausedBy: string | null = null;
  ended: string | null = null;

  // ---- The hand as shown ----
  handActive = false;
  hand: (number | null)[] = [null, null, null]; // own cards by slot; null: none there
  handKnown = false; // the cards of this round were dealt to this seat (not watched)
  handCounts = [0, 0, 0, 0]; // by local seat
  table: TableCard[] = [];
  piles: number[][] = [[], []]; // by side: WE, THEY
  sweeps = [0, 0];
  stock = 0;
  playNo = 0;
  round = 0;
  firstSeat = 0;
  handNo = 0;
  matchWe = 0; // own side first
  matchThey = 0;
  lastTaker = -1; // the side that took last in this hand
  lastPlayed: (number | null)[] = [null, null, null, null]; // by local seat
  scorePage: ScorePage | null = null;
  pageRows: [number, number][] = [];
  turnSeat = -1; // local seat the table last said it waits for

  // ---- The player's turn ----
  chosenCard: number | null = null; // a hand card chosen, waiting for the table cards it takes
  selected: number[] = [];
  sent: number | null = null; // own card sent, not yet come back as PLAYED
  nextSent = false;

  // ---- Checks ----
  checked = 0;
  desyncs = 0;

  /** True while the table tells a hand again after a rejoin: shown at once, no flights, no sounds. */
  instant = false;

  private queue: Queued[] = [];
  private step: Step | null = null;
  private outgoing: Message[] = [];
  private sounds: SoundName[] = [];
  private notices: string[] = [];

  // ---- Input from the table ----

  receive(m: Message, now: number): void {
    switch (m.type) {
      case "welcome":
        if (this.seat >= 0 && !this.watching && !m.watching) {
          // A second WELCOME to a seated player: the table tells the hand again from its start (it did not
          // take a play of this seat's in time). Forgotten and shown again at once, as after a rejoin.
          this.resetHand();
          this.instant = true;
        }
        this.seat = m.seat;
        this.token = m.token;
        this.code = m.code;
        this.acesMode = m.acesMode;
        this.watching = m.watching;
        return;
      case "seats":
        this.seats = m.seats;
        this.started = m.started;
        return;
      case "turn":
        this.turnSeat = this.local(m.seat);
        return;
      case "paused":
        this.pausedBy = m.name;
        return;
      case "resumed":
        this.pausedBy = null;
        return;
      case "notice":
        this.notices.push(TEXTS.notice(m.code, m.name, m.other));
        return;
      case "tableEnded":
        this.ended = TEXTS.tableEnded(m.reason);
        return;
      case "refused":
        this.ended = TEXTS.refused(m.reason, m.text);
        return;
      case "deal":
      case "played":
      case "handEnd":
      case "matchEnd":
        this.queue.push(m);
        this.advance(now);
        return;
      default:
        return; // a client's message never comes from the table
    }
  }

  /** After a lost connection: the hand is forgotten until the table tells it again. */
  resetHand(): void {
    this.queue = [];
    this.step = null;
    this.handActive = false;
    this.hand = [null, null, null];
    this.handCounts = [0, 0, 0, 0];
    this.table = [];
    this.piles = [[], []];
    this.sweeps = [0, 0];
    this.playNo = 0;
    this.scorePage = null;
    this.chosenCard = null;
    this.selected = [];
    this.sent = null;
    this.lastPlayed = [null, null, null, null];
  }

  /** Moves the picture on to `now`: ends finished flights and starts what waits behind them. */
  advance(now: number): void {
    for (let guard = 0; guard < 200; ++guard) {
      if (this.step) {
        if (!this.instant && now < this.step.endsAt) return;
        const done = this.step.done;
        this.step = null;
        done();
        continue;
      }
      const next = this.queue.shift();
      if (!next) return;
      this.begin(next, now);
    }
  }

  flights(): Flight[] {
    return this.step ? this.step.flights : [];
  }
  busy(): boolean {
    return this.step !== null || this.queue.length > 0;
  }
  takeOutgoing(): Message[] {
    return this.outgoing.splice(0);
  }
  takeSounds(): SoundName[] {
    return this.sounds.splice(0);
  }
  takeNotices(): string[] {
    return this.notices.splice(0);
  }

  /** The table's seat number as seen from this seat: 0 is this player, then round the table in turn. */
  local(tableSeat: number): number {
    return (tableSeat - Math.max(this.seat, 0) + 4) % 4;
  }
  /** The side of a local seat: 0 WE (this player and the partner), 1 THEY. */
  sideOf(localSeat: number): number {
    return localSeat % 2;
  }
  /** Names at the seats by local seat, as the game window writes them. */
  seatNames(): string[] {
    return [0, 1, 2, 3].map((l) => seatLabel(this.seats[(Math.max(this.seat, 0) + l) % 4]));
  }
  lobbyRows(): string[] {
    const rows = [TEXTS.table(this.code)];
    this.seats.forEach((s, t) => rows.push(TEXTS.lobbySeat(t, seatLabel(s), t === this.seat)));
    rows.push(TEXTS.lobbyWait);
    return rows;
  }

  /** The local seat whose play the table waits for next, or -1 when no play is due. */
  nextSeat(): number {
    if (!this.handActive || this.playNo >= 36 || this.scorePage) return -1;
    return this.local((this.firstSeat + this.playNo) % 4);
  }
  myTurn(): boolean {
    return (
      !this.busy() &&
      !this.watching &&
      this.handKnown &&
      this.sent === null &&
      this.pausedBy === null &&
      this.nextSeat() === 0 &&
      this.hand.some((c) => c !== null)
    );
  }

  // ---- Input from the player ----

  /** A hand card clicked or chosen by key: plays it at once when it has one way to go, else asks for cards. */
  chooseHandCard(card: number): void {
    if (!this.myTurn() || !this.hand.includes(card)) return;
    const choice = this.choice(card);
    if (choice.options.length <= 1) {
      this.send(card, choice.options[0] ?? []);
      return;
    }
    this.chosenCard = this.chosenCard === card ? null : card;
    this.selected = [];
  }

  /** A table card clicked while a hand card waits for its capture: selects or puts it back. */
  toggleTableCard(code: number): void {
    if (this.chosenCard === null || !this.myTurn()) return;
    const i = this.selected.indexOf(code);
    if (i >= 0) this.selected.splice(i, 1);
    else this.selected.push(code);
    const choice = this.choice(this.chosenCard);
    if (isAllowed(choice, this.selected)) this.send(this.chosenCard, [...this.selected]);
  }

  /** The guides' status line for this moment ("" when it says nothing). */
  status(): string {
    if (this.pausedBy !== null) return TEXTS.paused;
    if (!this.myTurn()) return this.watching && this.handActive ? TEXTS.watching : "";
    if (this.chosenCard === null) return TEXTS.yourTurn;
    const value = valueOf(this.chosenCard);
    const sum = sumOf(this.selected);
    const choice = this.choice(this.chosenCard);
    if (choice.singleOnly && this.selected.length > 1) return TEXTS.singleMustGo(RANK_TEXT[rankOf(this.chosenCard)]);
    if (sum > value) return TEXTS.moreThan(sum, value);
    return TEXTS.chooseCards(sum, value);
  }

  /** On the score page: ready for the next hand. */
  next(): void {
    if (!this.scorePage || this.nextSent || this.watching) return;
    this.nextSent = true;
    this.outgoing.push({ type: "next" });
  }

  /** The captures the rules allow `card` on the table as it lies now. */
  choice(card: number): CaptureChoice {
    return captureChoice(
      card,
      this.table.map((t) => t.code),
      this.acesMode,
    );
  }

  private send(card: number, taken: number[]): void {
    this.sent = card;
    this.chosenCard = null;
    this.selected = [];
    this.outgoing.push({ type: "play", card, taken });
  }

  // ---- The steps of the picture ----

  private begin(m: Queued, now: number): void {
    switch (m.type) {
      case "deal":
        return this.beginDeal(m, now);
      case "played":
        return this.beginPlayed(m, now);
      case "handEnd":
        return this.beginHandEnd(m, now);
      case "matchEnd":
        if (this.scorePage) this.scorePage.matchOver = true;
        return;
    }
  }

  private run(flights: Flight[], duration: number, now: number, done: () => void): void {
    if (this.instant) {
      done();
      return;
    }
    this.step = { flights, endsAt: now + duration, done };
  }

  private beginDeal(m: Extract<Message, { type: "deal" }>, now: number): void {
    const mine = this.local(m.firstSeat);
    if (m.round === 1) {
      this.resetHand();
      this.handActive = true;
      this.nextSent = false;
      this.lastTaker = -1;
      this.table = m.table.map((code, slot) => ({ code, slot }));
      if (!this.instant) this.sounds.push("shuffle");
    }
    this.firstSeat = m.firstSeat;
    this.round = m.round;
    this.handNo = m.handNo;
    this.stock = m.stock;
    const [we, they] = this.ownFirst(m.matchWe, m.matchThey);
    this.matchWe = we;
    this.matchThey = they;
    this.handKnown = m.cards.length === 3;
    this.hand = this.handKnown ? [...m.cards] : [null, null, null];
    this.handCounts = [3, 3, 3, 3];
    this.sent = null;
    if (this.watching && this.handKnown) this.watching = false;
    const flights: Flight[] = [];
    for (let i = 0; i < 4; ++i) {
      const seat = (mine + i) % 4;
      for (let slot = 0; slot < 3; ++slot) {
        const card = seat === 0 && this.handKnown ? m.cards[slot] : -1;
        flights.push({ card, from: { kind: "stock" }, to: { kind: "hand", seat, slot }, start: now, duration: DEAL_MS });
      }
    }
    for (const t of m.round === 1 ? this.table : []) {
      flights.push({ card: t.code, from: { kind: "stock" }, to: { kind: "table", slot: t.slot }, start: now, duration: DEAL_MS });
    }
    this.run(flights, DEAL_MS, now, () => {});
  }

  private beginPlayed(m: Extract<Message, { type: "played" }>, now: number): void {
    const seat = this.local(m.seat);
    const side = this.sideOf(seat);
    let from: Place = { kind: "hand", seat, slot: 0 };
    if (seat === 0) {
      const slot = this.hand.indexOf(m.card);
      if (slot >= 0) {
        from = { kind: "hand", seat: 0, slot };
        this.hand[slot] = null;
      }
      // Whatever came back for this seat (the card sent, or one the computer played when time ran out),
      // the turn is over.
      this.sent = null;
      this.chosenCard = null;
      this.selected = [];
    } else {
      from = { kind: "hand", seat, slot: Math.max(0, this.handCounts[seat] - 1) };
    }
    this.handCounts[seat] = Math.max(0, this.handCounts[seat] - 1);
    this.lastPlayed[seat] = m.card;
    this.playNo = m.playNo;
    const slot = this.freeSlot();
    if (!this.instant) this.sounds.push("flip");
    const settle = (): void => {
      if (m.sweep) this.sweeps[side] += 1;
      this.check(m.digest);
    };
    this.run([{ card: m.card, from, to: { kind: "table", slot }, start: now, duration: FLIGHT_MS }], FLIGHT_MS, now, () => {
      this.table.push({ code: m.card, slot });
      if (m.taken.length === 0) {
        settle();
        return;
      }
      // The capture shows for a moment on the table, then the cards go to the side's pile.
      this.lastTaker = side;
      const start = now + FLIGHT_MS + CAPTURE_PAUSE_MS;
      this.run([], CAPTURE_PAUSE_MS, now + FLIGHT_MS, () => {
        const gone = [m.card, ...m.taken];
        const leaving = this.table.filter((t) => gone.includes(t.code));
        this.table = this.table.filter((t) => !gone.includes(t.code));
        if (!this.instant) this.sounds.push("sign");
        const flights = leaving.map((t) => ({
          card: t.code,
          from: { kind: "table", slot: t.slot } as Place,
          to: { kind: "pile", side } as Place,
          start,
          duration: FLIGHT_MS,
        }));
        this.run(flights, FLIGHT_MS, start, () => {
          this.piles[side].push(...gone);
          settle();
        });
      });
    });
  }

  private beginHandEnd(m: Extract<Message, { type: "handEnd" }>, now: number): void {
    const [we, they] = this.ownFirst(m.we, m.they);
    const [matchWe, matchThey] = this.ownFirst(m.matchWe, m.matchThey);
    const side = this.lastTaker;
    const leaving = side >= 0 ? this.table : [];
    const flights = leaving.map((t) => ({
      card: t.code,
      from: { kind: "table", slot: t.slot } as Place,
      to: { kind: "pile", side } as Place,
      start: now,
      duration: FLIGHT_MS,
    }));
    if (side >= 0) this.table = [];
    this.run(flights, flights.length ? FLIGHT_MS : 0, now, () => {
      if (side >= 0) this.piles[side].push(...leaving.map((t) => t.code));
      // The page's rows: a full page starts again with the match so far on its first row.
      let row = m.handNo;
      if (row >= 5 || row === 0) {
        this.pageRows = row >= 5 ? [[matchWe - we.points, matchThey - they.points]] : [];
        row = this.pageRows.length;
      }
      this.pageRows[row] = [we.points, they.points];
      const won = m.matchOver && matchWe > matchThey;
      this.scorePage = {
        we,
        they,
        rows: this.pageRows.slice(0, row + 1),
        matchWe,
        matchThey,
        result: m.matchOver ? (won ? TEXTS.weWon : TEXTS.weLost) : "",
        matchOver: m.matchOver,
      };
      this.matchWe = matchWe;
      this.matchThey = matchThey;
      if (!this.instant) this.sounds.push(m.matchOver ? (won ? "win" : "lose") : "sign");
    });
  }

  private freeSlot(): number {
    for (let s = 0; s < TABLE_SLOTS; ++s) if (!this.table.some((t) => t.slot === s)) return s;
    return this.table.length;
  }

  /** Values of seats 0 and 2 first, as the table gives them, turned to this seat's side first. */
  private ownFirst<T>(even: T, odd: T): [T, T] {
    return this.seat % 2 === 0 ? [even, odd] : [odd, even];
  }

  // Compares the picture with the table's digest of this seat's view once a play has settled.
  private check(digest: number): void {
    const handSizes = [0, 1, 2, 3].map((l) => this.handCounts[l]);
    const ownHand = this.handKnown ? (this.hand.filter((c) => c !== null) as number[]) : [];
    const mine = viewDigest({
      hand: ownHand,
      handSizes,
      stock: this.stock,
      table: this.table.map((t) => t.code),
      ownPile: this.piles[0],
      otherPile: this.piles[1],
      ownSweeps: this.sweeps[0],
      otherSweeps: this.sweeps[1],
      playNo: this.playNo,
    });
    this.checked += 1;
    if (mine !== digest) this.desyncs += 1;
  }
}

/** A seat's label at the table: a person's name, "computer", or a kept seat's name in brackets. */
export function seatLabel(s: SeatInfo): string {
  if (s.who === Holder.Person) return s.name || TEXTS.player;
  if (s.who === Holder.Away) return TEXTS.away(s.name || TEXTS.player);
  return TEXTS.computer;
}

export { isNoToken };
