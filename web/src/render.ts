// Draws the table on the page's canvas from the pack's art: felt, cards, flights, names, lines and the score
// page, at the screen's pixel density.
import type { Art, ArtIndex, Sprite } from "./assets";
import { drawOrder, placeRect, type Layout, type Rect } from "./layout";
import type { Flight, TableModel } from "./model";
import { pad, TEXTS } from "./texts";

export interface Scene {
  model: TableModel;
  layout: Layout;
  deck: string;
  now: number;
  notice: string;
  connection: string;
  focus: number; // the hand place chosen by keyboard, -1 none
  hints: boolean; // H: mark the cards that can capture and the cards they can take
  tableFocus: number; // the table card chosen by keyboard, -1 none
}

export class Renderer {
  /** Characters drawn as the placeholder (or "?") because the font has no glyph for them: the tests read it. */
  readonly lacking = new Set<string>();

  constructor(
    private readonly ctx: CanvasRenderingContext2D,
    private art: Art,
  ) {}

  setArt(art: Art): void {
    this.art = art;
  }

  draw(s: Scene): void {
    const { ctx } = this;
    const l = s.layout;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    this.felt(l);
    const m = s.model;
    if (m.seat < 0) {
      this.writeIn(s.connection, l.status, "font/deluxe");
      return;
    }
    if (!m.started && !m.handActive) {
      this.lines(m.lobbyRows(), l, l.height * 0.25, "font/deluxe");
      this.writeIn(s.connection, l.status, "font/deluxe");
      return;
    }
    const flying = s.model.flights();
    const hidden = (rect: Rect): boolean => flying.some((f) => placeRect(l, f.to) === rect && f.start <= s.now);
    // The stock, the piles, then the other hands' backs.
    if (m.stock > 0 && m.handActive) this.card(-1, l.stock, s.deck);
    m.piles.forEach((pile, side) => {
      if (pile.length > 0) this.card(-1, l.piles[side], s.deck);
    });
    for (let seat = 1; seat < 4; ++seat) {
      for (let i = 0; i < m.handCounts[seat]; ++i) {
        const r = l.others[seat].slots[i];
        if (!hidden(r)) this.card(-1, r, s.deck);
      }
    }
    // The table's cards, with the chosen ones framed; where places overlap, each card's top left corner
    // (its index) stays in sight.
    const hinted = hintedCards(m);
    for (const t of drawOrder(l, m.table)) {
      const r = l.table[t.slot] ?? l.table[0];
      if (hidden(r)) continue;
      this.card(t.code, r, s.deck);
      if (m.selected.includes(t.code)) this.sprite(`${s.deck}/frame`, r);
      if (t.code === s.tableFocus) this.around(`${s.deck}/focus`, r, s.deck);
      if (s.hints && hinted.table.has(t.code)) this.hint(r, s.deck);
    }
    // The player's hand: a chosen card stands a little higher.
    m.hand.forEach((code, slot) => {
      const base = l.hand[slot];
      if (hidden(base)) return;
      if (code === null) {
        if (!m.handKnown && slot < m.handCounts[0]) this.card(-1, base, s.deck);
        return;
      }
      if (code === m.sent) return;
      const lift = code === m.chosenCard ? Math.round(base.h * 0.12) : 0;
      const r = { ...base, y: base.y - lift };
      this.card(code, r, s.deck);
      if (slot === s.focus && m.myTurn()) this.around(`${s.deck}/focus`, r, s.deck);
      if (s.hints && hinted.hand.has(code)) this.hint(r, s.deck);
    });
    for (const f of flying) this.flight(f, s);
    // Names, the match score, and the lines about the table.
    const names = m.seatNames();
    this.writeIn(names[0], l.ownName, "font/deluxe");
    for (let seat = 1; seat < 4; ++seat) this.writeIn(names[seat], l.others[seat].name, "font/deluxe", seat === 2 ? "center" : seat === 1 ? "right" : "left");
    const turn = m.nextSeat();
    if (turn > 0) {
      const r = l.others[turn].slots[0];
      this.sprite("mark/turn", { x: r.x - 4, y: r.y - 4, w: 28 * l.text, h: 28 * l.text });
    }
    const half = { ...l.score, h: l.score.h / 2 };
    this.writeIn(`${TEXTS.we} ${pad(2, m.matchWe)}`, half, "font/deluxe", "right");
    this.writeIn(`${TEXTS.they} ${pad(2, m.matchThey)}`, { ...half, y: half.y + half.h }, "font/deluxe", "right");
    const status = s.connection || m.status();
    this.writeIn(status, l.status, "font/deluxe");
    this.writeIn(s.notice || (m.pausedBy !== null ? TEXTS.pausedBy(m.pausedBy) : ""), l.notice, "font/deluxe", "center");
    if (m.scorePage && !m.busy()) this.scorePage(s);
  }

  // A picture drawn around a card (the focus band lies just outside the card's edge), scaled as the card is.
  private around(name: string, r: Rect, deck: string): void {
    const sp = this.art.sprite(name);
    const back = this.art.sprite(`${deck}/back`);
    if (!sp || !back) return;
    const k = r.w / back.w;
    const mx = ((sp.w - back.w) / 2) * k;
    const my = ((sp.h - back.h) / 2) * k;
    this.blit(sp, { x: r.x - mx, y: r.y - my, w: sp.w * k, h: sp.h * k });
  }

  // The hint's star in the card's lower left corner, which no later card covers.
  private hint(r: Rect, deck: string): void {
    const sp = this.art.sprite("mark/hint");
    const back = this.art.sprite(`${deck}/back`);
    if (!sp || !back) return;
    const k = r.w / back.w;
    this.blit(sp, { x: r.x + 5 * k, y: r.y + r.h - (sp.h + 5) * k, w: sp.w * k, h: sp.h * k });
  }

  private felt(l: Layout): void {
    const img = this.art.felt;
    // The felt covers the whole window, cut at its edges rather than stretched.
    const k = Math.max(l.width / img.width, l.height / img.height);
    const w = img.width * k;
    const h = img.height * k;
    this.ctx.drawImage(img, (l.width - w) / 2, (l.height - h) / 2, w, h);
  }

  private card(code: number, r: Rect, deck: string): void {
    this.sprite(code < 0 ? `${deck}/back` : `${deck}/${code}`, r);
  }

  private sprite(name: string, r: Rect): void {
    const sp = this.art.sprite(name);
    if (sp) this.blit(sp, r);
  }

  private blit(sp: Sprite, r: Rect): void {
    this.ctx.drawImage(sp.image, sp.sx, sp.sy, sp.sw, sp.sh, r.x, r.y, r.w, r.h);
  }

  private flight(f: Flight, s: Scene): void {
    if (f.start > s.now) return;
    const t = Math.min(1, (s.now - f.start) / Math.max(1, f.duration));
    const e = t * t * (3 - 2 * t); // eased: starts and lands softly
    const a = placeRect(s.layout, f.from);
    const b = placeRect(s.layout, f.to);
    const r = { x: a.x + (b.x - a.x) * e, y: a.y + (b.y - a.y) * e, w: a.w + (b.w - a.w) * e, h: a.h + (b.h - a.h) * e };
    this.card(f.card, r, s.deck);
  }

  /**
   * Writes a text with one of the pack's font sheets, scaled down as far as needed to fit the box; a text that
   * would need less than half its size is shortened with "…" instead, so that it stays readable. Letters
   * beyond ASCII come from the face's wider sheet; a character neither sheet has shows as the placeholder.
   */
  writeIn(text: string, box: Rect, font: string, align: "left" | "center" | "right" = "left", scale?: number): void {
    if (!text) return;
    const f = this.art.index.font;
    const sheet = this.art.sprite(font);
    if (!sheet) return;
    const wide = this.art.sprite(`${font}-wide`);
    const natural = scale ?? box.h / f.cell[1];
    const { chars, k } = fitText(text, box.w, natural, f);
    const w = textWidth(chars.length, k, f);
    let x = align === "left" ? box.x : align === "right" ? box.x + box.w - w : box.x + (box.w - w) / 2;
    const y = box.y + (box.h - f.cell[1] * k) / 2;
    const s = this.art.index.scale;
    const wideComing = !wide && this.art.index.wide !== undefined; // its sheet still loading: drawn once it is
    for (const ch of chars) {
      const code = ch.codePointAt(0) ?? 63;
      const ascii = code >= f.first && code <= f.last;
      const glyph: { from: Sprite; cell: number; columns: number } = glyphCell(this.art.index, code, sheet, wide);
      const { from, cell, columns } = glyph;
      if (!ascii && (from === sheet || cell === 0)) {
        if (wideComing) {
          x += f.advance * k;
          continue;
        }
        this.lacking.add(ch);
      }
      if (cell >= 0) {
        const sx = from.sx + (cell % columns) * f.cell[0] * s;
        const sy = from.sy + Math.floor(cell / columns) * f.cell[1] * s;
        this.ctx.drawImage(from.image, sx, sy, f.cell[0] * s, f.cell[1] * s, x, y, f.cell[0] * k, f.cell[1] * k);
      }
      x += f.advance * k;
    }
  }

  private lines(rows: string[], l: Layout, top: number, font: string): void {
    const h = Math.round(27 * l.text);
    rows.forEach((row, i) => this.writeIn(row, { x: 8, y: top + i * (h + 4), w: l.width - 16, h }, font, "center"));
  }

  // The score page: the game's own sheet, fitted to the window, written as the game writes it.
  private scorePage(s: Scene): void {
    const page = s.model.scorePage;
    const sheet = this.art.sprite("score_sheet");
    if (!page || !sheet) return;
    const l = s.layout;
    const k = Math.min(l.width / sheet.w, l.height / sheet.h);
    const ox = (l.width - sheet.w * k) / 2;
    const oy = (l.height - sheet.h * k) / 2;
    this.blit(sheet, { x: ox, y: oy, w: sheet.w * k, h: sheet.h * k });
    const write = (x: number, y: number, text: string): void =>
      this.writeIn(text, { x: ox + x * k, y: oy + y * k, w: (sheet.w - x) * k, h: 27 * k }, "font/hand", "left", k);
    const counts = (a: number, b: number): string => pad(2, a) + pad(5, b);
    const totals = (a: number, b: number): string => pad(7, a) + pad(5, b);
    const { we, they } = page;
    const rows = [
      TEXTS.scoreHead,
      TEXTS.scoreCards + counts(we.cards, they.cards),
      TEXTS.scoreCoins + counts(we.coins, they.coins),
      TEXTS.scoreSeven + counts(we.seven, they.seven),
      TEXTS.scorePrime + counts(we.prime, they.prime),
      TEXTS.scoreSweeps + counts(we.sweeps, they.sweeps),
    ];
    // The page's places, as the game lays them out on its 800 x 600 sheet.
    const scoreX = 273;
    const scoreY = 94;
    const lineH = 31;
    rows.forEach((row, i) => write(scoreX - 60, lineH * i + scoreY, row));
    const hands = page.rows.length;
    page.rows.forEach(([a, b], h) => write(scoreX - 40, lineH * (hands + 5 - h) + scoreY, totals(a, b)));
    write(scoreX - 40, 438, totals(page.matchWe, page.matchThey));
    write(scoreX - 60, 469, page.result);
    const hint = s.model.nextSent ? TEXTS.waitingForOthers : TEXTS.nextHand;
    this.writeIn(hint, { x: ox + 10 * k, y: oy + sheet.h * k - 40 * k, w: sheet.w * k - 20 * k, h: 27 * k }, "font/hand", "center");
  }
}

/** What the hint marks on the player's turn: hand cards that can capture, and the table cards they can take
 * (only the chosen card's, once one is chosen). */
export function hintedCards(m: TableModel): { hand: Set<number>; table: Set<number> } {
  const hand = new Set<number>();
  const table = new Set<number>();
  if (!m.myTurn()) return { hand, table };
  for (const card of m.hand) {
    if (card === null) continue;
    const options = m.choice(card).options;
    if (options.length > 0) hand.add(card);
    if (m.chosenCard === null || m.chosenCard === card) for (const o of options) for (const c of o) table.add(c);
  }
  return { hand, table };
}

/**
 * Where a character's glyph is: on the ASCII sheet, or on the wider one (cell 0 there is the placeholder
 * for a character the font lacks); cell -1 for a space, which draws nothing. Without the wider sheet, a
 * character beyond ASCII shows as "?", never vanishes.
 */
export function glyphCell<S>(
  index: Pick<ArtIndex, "font" | "wide">,
  code: number,
  ascii: S,
  wide: S | undefined,
): { from: S; cell: number; columns: number } {
  const f = index.font;
  if (code === 32) return { from: ascii, cell: -1, columns: f.columns };
  if (code >= f.first && code <= f.last) return { from: ascii, cell: code - f.first, columns: f.columns };
  if (wide && index.wide) return { from: wide, cell: wideCell(index.wide.ranges, code), columns: index.wide.columns };
  return { from: ascii, cell: 63 - f.first, columns: f.columns };
}

/** A character's cell on the wider sheet: 1 on through the ranges in turn, 0 (the placeholder) when none has it. */
export function wideCell(ranges: readonly [number, number][], code: number): number {
  let cell = 1;
  for (const [first, last] of ranges) {
    if (code >= first && code <= last) return cell + code - first;
    cell += last - first + 1;
  }
  return 0;
}

type FontCells = Pick<ArtIndex["font"], "cell" | "advance">;

/** The width of `n` characters of a fixed-width font at scale `k`. */
export function textWidth(n: number, k: number, f: FontCells): number {
  return n > 0 ? (n - 1) * f.advance * k + f.cell[0] * k : 0;
}

/**
 * How a text fits a place `room` wide: its characters (not UTF-16 units) at the scale `natural`, or smaller
 * as far as needed; below half of it, at half and shortened to end in "…", as the game window does.
 */
export function fitText(text: string, room: number, natural: number, f: FontCells): { chars: string[]; k: number } {
  let chars = Array.from(text);
  let k = natural;
  if (textWidth(chars.length, k, f) > room) k = room / textWidth(chars.length, 1, f);
  if (k < natural / 2) {
    k = natural / 2;
    const fit = Math.max(1, Math.floor((room - f.cell[0] * k) / (f.advance * k)) + 1);
    const kept = chars.slice(0, fit - 1);
    while (kept.length > 0 && kept[kept.length - 1] === " ") kept.pop(); // "auf…", not "auf …"
    chars = [...kept, "\u2026"];
  }
  return { chars, k };
}
