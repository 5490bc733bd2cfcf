// The table protocol's messages and their bytes: the same layouts and checks as the game's own codec.
import { drawable } from "./glyphs";

export const PROTOCOL_VERSION = 2;
export const MAX_MESSAGE_SIZE = 512;
export const MAX_NAME = 16; // characters of a cleaned name
export const MAX_NAME_BYTES = 3 * MAX_NAME; // its bytes in UTF-8: the fonts draw no character longer than 3
export const MAX_RAW_NAME = 64;
export const MAX_CODE = 16;
export const MAX_TEXT = 200;
export const TOKEN_SIZE = 16;
const ANY_SEAT = 255;
const MAX_TAKEN = 35;

export type Token = Uint8Array;

export enum Holder {
  Computer = 0,
  Person = 1,
  Away = 2,
  Waiting = 3,
}
export interface SeatInfo {
  who: Holder;
  name: string;
}
export interface SideScore {
  cards: number;
  coins: number;
  seven: number;
  prime: number;
  sweeps: number;
  points: number;
}

export type Message =
  | { type: "hello"; version: number; code: string; name: string; seat: number; token: Token }
  | { type: "play"; card: number; taken: number[] }
  | { type: "start" }
  | { type: "next" }
  | { type: "pause" }
  | { type: "resume" }
  | { type: "leave" }
  | {
      type: "welcome";
      seat: number;
      token: Token;
      code: string;
      acesMode: boolean;
      level: number;
      watching: boolean;
      silenceMs: number;
    }
  | { type: "refused"; reason: number; text: string }
  | { type: "seats"; started: boolean; seats: SeatInfo[] }
  | {
      type: "deal";
      handNo: number;
      firstSeat: number;
      round: number;
      cards: number[];
      table: number[];
      stock: number;
      matchWe: number;
      matchThey: number;
    }
  | { type: "turn"; seat: number }
  | { type: "played"; seat: number; card: number; taken: number[]; sweep: boolean; playNo: number; digest: number }
  | {
      type: "handEnd";
      handNo: number;
      we: SideScore;
      they: SideScore;
      matchWe: number;
      matchThey: number;
      matchOver: boolean;
    }
  | { type: "matchEnd"; matchWe: number; matchThey: number }
  | { type: "paused"; name: string }
  | { type: "resumed"; name: string }
  | { type: "notice"; code: number; name: string; other: string }
  | { type: "tableEnded"; reason: number; text: string };

export type MessageType = Message["type"];

const TYPE_BYTES: Record<MessageType, number> = {
  hello: 0x01,
  play: 0x02,
  start: 0x03,
  next: 0x04,
  pause: 0x05,
  resume: 0x06,
  leave: 0x07,
  welcome: 0x81,
  refused: 0x82,
  seats: 0x83,
  deal: 0x84,
  turn: 0x85,
  played: 0x86,
  handEnd: 0x87,
  matchEnd: 0x88,
  paused: 0x89,
  resumed: 0x8a,
  notice: 0x8b,
  tableEnded: 0x8c,
};
const TYPE_NAMES = new Map<number, MessageType>(
  Object.entries(TYPE_BYTES).map(([name, byte]) => [byte, name as MessageType]),
);

/** One of the 40 codes of the pack: aces to sevens (0..27) and the court cards (40..51). */
export function inPack(code: number): boolean {
  return Number.isInteger(code) && ((code >= 0 && code <= 27) || (code >= 40 && code <= 51));
}

export function noToken(): Token {
  return new Uint8Array(TOKEN_SIZE);
}
export function isNoToken(t: Token): boolean {
  return t.every((b) => b === 0);
}

// ---- Encoding ----

class Writer {
  private bytes: number[] = [];
  u8(v: number): void {
    this.bytes.push(v & 0xff);
  }
  u16(v: number): void {
    this.u8(v >> 8);
    this.u8(v);
  }
  u32(v: number): void {
    this.u16(Math.floor(v / 0x10000) & 0xffff);
    this.u16(v & 0xffff);
  }
  raw(b: ArrayLike<number>): void {
    for (let i = 0; i < b.length; ++i) this.u8(b[i]);
  }
  /** A string longer than its field allows is cut, so an encoded message always decodes. */
  str(s: string, max: number, bytes: boolean): void {
    const encoded = bytes ? new TextEncoder().encode(s) : asciiBytes(s);
    const cut = encoded.subarray(0, Math.min(encoded.length, max));
    this.u8(cut.length);
    this.raw(cut);
  }
  cards(codes: number[]): void {
    this.u8(codes.length);
    for (const c of codes) this.u8(c);
  }
  take(): Uint8Array {
    return Uint8Array.from(this.bytes);
  }
}

// Texts the font draws are single bytes 32..126; anything else is dropped before it is sent.
function asciiBytes(s: string): Uint8Array {
  const out: number[] = [];
  for (const ch of s) {
    const c = ch.codePointAt(0) ?? 0;
    if (c >= 32 && c <= 126) out.push(c);
  }
  return Uint8Array.from(out);
}

function writeSide(w: Writer, s: SideScore): void {
  for (const v of [s.cards, s.coins, s.seven, s.prime, s.sweeps, s.points]) w.u8(v);
}

export function encode(m: Message): Uint8Array {
  const w = new Writer();
  w.u8(TYPE_BYTES[m.type]);
  switch (m.type) {
    case "hello":
      w.u16(m.version);
      w.str(m.code, MAX_CODE, false);
      // A name is sent as typed (UTF-8); the table cleans it by its own rules.
      w.str(m.name, MAX_RAW_NAME, true);
      w.u8(m.seat >= 0 && m.seat <= 3 ? m.seat : ANY_SEAT);
      w.raw(m.token);
      break;
    case "play":
      w.u8(m.card);
      w.cards(m.taken);
      break;
    case "start":
    case "next":
    case "pause":
    case "resume":
    case "leave":
      break;
    case "welcome":
      w.u8(m.seat);
      w.raw(m.token);
      w.str(m.code, MAX_CODE, false);
      w.u8(m.acesMode ? 1 : 0);
      w.u8(m.level);
      w.u8(m.watching ? 1 : 0);
      w.u32(m.silenceMs);
      break;
    case "refused":
      w.u8(m.reason);
      w.str(m.text, MAX_TEXT, false);
      break;
    case "seats":
      w.u8(m.started ? 1 : 0);
      for (const s of m.seats) {
        w.u8(s.who);
        w.str(s.name, MAX_NAME_BYTES, true);
      }
      break;
    case "deal":
      w.u16(m.handNo);
      w.u8(m.firstSeat);
      w.u8(m.round);
      w.cards(m.cards);
      w.cards(m.table);
      w.u8(m.stock);
      w.u16(m.matchWe);
      w.u16(m.matchThey);
      break;
    case "turn":
      w.u8(m.seat);
      break;
    case "played":
      w.u8(m.seat);
      w.u8(m.card);
      w.cards(m.taken);
      w.u8(m.sweep ? 1 : 0);
      w.u8(m.playNo);
      w.u32(m.digest);
      break;
    case "handEnd":
      w.u16(m.handNo);
      writeSide(w, m.we);
      writeSide(w, m.they);
      w.u16(m.matchWe);
      w.u16(m.matchThey);
      w.u8(m.matchOver ? 1 : 0);
      break;
    case "matchEnd":
      w.u16(m.matchWe);
      w.u16(m.matchThey);
      break;
    case "paused":
    case "resumed":
      w.str(m.name, MAX_NAME_BYTES, true);
      break;
    case "notice":
      w.u8(m.code);
      w.str(m.name, MAX_NAME_BYTES, true);
      w.str(m.other, MAX_NAME_BYTES, true);
      break;
    case "tableEnded":
      w.u8(m.reason);
      w.str(m.text, MAX_TEXT, false);
      break;
  }
  return w.take();
}

// ---- Decoding ----

/** Bytes that are not a message of this protocol; `message` says why. */
export class Malformed extends Error {}

class Reader {
  private pos = 0;
  constructor(private readonly b: Uint8Array) {}
  atEnd(): boolean {
    return this.pos === this.b.length;
  }
  u8(): number {
    if (this.pos >= this.b.length) throw new Malformed("message too short");
    return this.b[this.pos++];
  }
  u16(): number {
    return (this.u8() << 8) | this.u8();
  }
  u32(): number {
    return this.u16() * 0x10000 + this.u16();
  }
  ranged(low: number, high: number, what: string): number {
    const v = this.u8();
    if (v < low || v > high) throw new Malformed(`${what} out of range`);
    return v;
  }
  flag(what: string): boolean {
    return this.ranged(0, 1, what) === 1;
  }
  raw(n: number): Uint8Array {
    if (this.b.length - this.pos < n) throw new Malformed("message too short");
    const out = this.b.slice(this.pos, this.pos + n);
    this.pos += n;
    return out;
  }
  /** printable: only the characters the game's font draws; otherwise any byte (a raw name). */
  str(max: number, printable: boolean, what: string): string {
    const n = this.u8();
    if (n > max) throw new Malformed(`${what} too long`);
    const bytes = this.raw(n);
    if (printable && bytes.some((c) => c < 32 || c > 126)) {
      throw new Malformed(`${what} holds a character that cannot be shown`);
    }
    return printable ? String.fromCharCode(...bytes) : new TextDecoder().decode(bytes);
  }
  /** A name as the table cleans it: UTF-8, at most 16 characters, each one the fonts draw. */
  name(): string {
    const bytes = this.raw(this.ranged(0, MAX_NAME_BYTES, "name's length"));
    let text: string;
    try {
      text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    } catch {
      throw new Malformed("name is not UTF-8");
    }
    const chars = Array.from(text);
    if (chars.length > MAX_NAME) throw new Malformed("name too long");
    if (chars.some((c) => !drawable(c.codePointAt(0) ?? 0))) throw new Malformed("name holds a character that cannot be shown");
    return text;
  }
  card(what: string): number {
    const c = this.u8();
    if (!inPack(c)) throw new Malformed(`a card code outside the pack in ${what}`);
    return c;
  }
  cards(min: number, max: number, what: string): number[] {
    const n = this.u8();
    if (n < min || n > max) throw new Malformed(`count of ${what} out of range`);
    const codes: number[] = [];
    for (let i = 0; i < n; ++i) {
      const c = this.card(what);
      if (codes.includes(c)) throw new Malformed(`a card repeated in ${what}`);
      codes.push(c);
    }
    return codes;
  }
}

function readSide(r: Reader): SideScore {
  return {
    cards: r.ranged(0, 40, "cards"),
    coins: r.ranged(0, 10, "coins"),
    seven: r.ranged(0, 1, "seven of coins"),
    prime: r.u8(),
    sweeps: r.ranged(0, 36, "sweeps"),
    points: r.u8(),
  };
}

function readBody(type: MessageType, r: Reader): Message {
  switch (type) {
    case "hello": {
      const version = r.u16();
      // Another version may lay out the rest otherwise: only its version is read.
      if (version !== PROTOCOL_VERSION) return { type, version, code: "", name: "", seat: -1, token: noToken() };
      const code = r.str(MAX_CODE, true, "table code");
      const name = r.str(MAX_RAW_NAME, false, "name");
      const seat = r.u8();
      if (seat !== ANY_SEAT && seat > 3) throw new Malformed("seat out of range");
      return { type, version, code, name, seat: seat === ANY_SEAT ? -1 : seat, token: r.raw(TOKEN_SIZE) };
    }
    case "play": {
      const card = r.card("the played card");
      const taken = r.cards(0, MAX_TAKEN, "the taken cards");
      if (taken.includes(card)) throw new Malformed("the played card among the taken cards");
      return { type, card, taken };
    }
    case "start":
    case "next":
    case "pause":
    case "resume":
    case "leave":
      return { type };
    case "welcome": {
      const seat = r.ranged(0, 3, "seat");
      const token = r.raw(TOKEN_SIZE);
      const code = r.str(MAX_CODE, true, "table code");
      const acesMode = r.flag("mode");
      const level = r.ranged(0, 2, "level");
      const watching = r.flag("watching flag");
      const silenceMs = r.u32();
      if (watching && !isNoToken(token)) throw new Malformed("a watcher with a token");
      return { type, seat, token, code, acesMode, level, watching, silenceMs };
    }
    case "refused":
      return { type, reason: r.ranged(1, 8, "reason"), text: r.str(MAX_TEXT, true, "text") };
    case "seats": {
      const started = r.flag("lobby flag");
      const seats: SeatInfo[] = [];
      for (let i = 0; i < 4; ++i) {
        const who = r.ranged(0, 3, "seat holder") as Holder;
        seats.push({ who, name: r.name() });
      }
      return { type, started, seats };
    }
    case "deal": {
      const handNo = r.u16();
      const firstSeat = r.ranged(0, 3, "first seat");
      const round = r.ranged(1, 3, "round");
      const cards = r.cards(0, 3, "the dealt cards");
      if (cards.length !== 0 && cards.length !== 3) throw new Malformed("count of the dealt cards out of range");
      const tableCount = round === 1 ? 4 : 0;
      const table = r.cards(tableCount, tableCount, "the table cards");
      const stock = r.ranged(0, 36, "stock");
      const matchWe = r.u16();
      const matchThey = r.u16();
      if (table.some((c) => cards.includes(c))) throw new Malformed("a card both dealt and on the table");
      return { type, handNo, firstSeat, round, cards, table, stock, matchWe, matchThey };
    }
    case "turn":
      return { type, seat: r.ranged(0, 3, "seat") };
    case "played": {
      const seat = r.ranged(0, 3, "seat");
      const card = r.card("the played card");
      const taken = r.cards(0, MAX_TAKEN, "the taken cards");
      const sweep = r.flag("sweep flag");
      const playNo = r.ranged(1, 36, "play number");
      const digest = r.u32();
      if (taken.includes(card)) throw new Malformed("the played card among the taken cards");
      return { type, seat, card, taken, sweep, playNo, digest };
    }
    case "handEnd": {
      const handNo = r.u16();
      const we = readSide(r);
      const they = readSide(r);
      const matchWe = r.u16();
      const matchThey = r.u16();
      return { type, handNo, we, they, matchWe, matchThey, matchOver: r.flag("match flag") };
    }
    case "matchEnd":
      return { type, matchWe: r.u16(), matchThey: r.u16() };
    case "paused":
    case "resumed":
      return { type, name: r.name() };
    case "notice":
      return {
        type,
        code: r.ranged(1, 7, "notice"),
        name: r.name(),
        other: r.name(),
      };
    case "tableEnded":
      return { type, reason: r.ranged(1, 3, "reason"), text: r.str(MAX_TEXT, true, "text") };
  }
}

/** Reads exactly one message from one frame's bytes; throws Malformed for anything else. */
export function decode(bytes: Uint8Array): Message {
  if (bytes.length === 0) throw new Malformed("empty message");
  if (bytes.length > MAX_MESSAGE_SIZE) throw new Malformed(`message longer than ${MAX_MESSAGE_SIZE} bytes`);
  const type = TYPE_NAMES.get(bytes[0]);
  if (!type) throw new Malformed("unknown message type");
  const r = new Reader(bytes.subarray(1));
  const m = readBody(type, r);
  const otherVersion = m.type === "hello" && m.version !== PROTOCOL_VERSION;
  if (!otherVersion && !r.atEnd()) throw new Malformed("bytes after the message's end");
  return m;
}

/** Whether a message goes from a client to the table. */
export function fromClient(m: Message): boolean {
  return TYPE_BYTES[m.type] < 0x80;
}

// ---- The view digest ----

export interface ViewFacts {
  hand: number[];
  handSizes: number[]; // the seat itself first, then the next seats in order of play
  stock: number;
  table: number[];
  ownPile: number[];
  otherPile: number[];
  ownSweeps: number;
  otherSweeps: number;
  playNo: number;
}

/** FNV-1a over what a seat sees once a play has settled; lists are sorted first. */
export function viewDigest(f: ViewFacts): number {
  let h = 2166136261;
  const mix = (b: number): void => {
    h = Math.imul(h ^ (b & 0xff), 16777619) >>> 0;
  };
  const sorted = (codes: number[]): void => {
    for (const c of [...codes].sort((a, b) => a - b)) mix(c);
    mix(0xff);
  };
  sorted(f.hand);
  for (const n of f.handSizes) mix(n);
  mix(f.stock);
  sorted(f.table);
  sorted(f.ownPile);
  sorted(f.otherPile);
  mix(f.ownSweeps);
  mix(f.otherSweeps);
  mix(f.playNo);
  return h >>> 0;
}
