// Where everything lies on a window of any size: the player's hand at the bottom left, the partner's at
// the top, the opponents' at the sides, the table's cards between them, the piles at the right.
import { TABLE_SLOTS, type Place } from "./model";

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Layout {
  width: number;
  height: number;
  card: { w: number; h: number }; // the player's and the table's cards
  small: { w: number; h: number }; // the other hands' backs
  text: number; // the font's scale against its standard size
  hand: Rect[]; // the player's three hand places
  others: { slots: Rect[]; name: Rect }[]; // by local seat 1..3 (index 0 unused)
  ownName: Rect;
  status: Rect;
  notice: Rect;
  table: Rect[];
  stock: Rect;
  piles: Rect[]; // WE, THEY
  score: Rect; // the match score in the corner
}

const MARGIN = 0.04;

/** The layout of a `width` x `height` window (CSS pixels) for cards of `cardW` x `cardH` standard pixels. */
export function computeLayout(width: number, height: number, cardW: number, cardH: number): Layout {
  const portrait = height > width * 1.15;
  const m = Math.round(Math.min(width, height) * MARGIN * 0.5) + 4;
  // The cards' size: the table's area must hold four columns and two rows, with the hands around it.
  const byWidth = width / ((portrait ? 6.0 : 7.6) * cardW);
  const byHeight = height / ((portrait ? 5.6 : 5.0) * cardH);
  const k = Math.min(byWidth, byHeight, 2.6);
  const card = { w: Math.round(cardW * k), h: Math.round(cardH * k) };
  const small = { w: Math.round(card.w * 0.62), h: Math.round(card.h * 0.62) };
  const text = Math.max(0.62, Math.min(k * 0.95, 2.4));
  const lineH = Math.round(27 * text);

  // The player's hand, bottom left, under its status line.
  const handY = height - m - card.h;
  const step = Math.round(card.w * 1.08);
  const hand = [0, 1, 2].map((i) => ({ x: m + i * step, y: handY, w: card.w, h: card.h }));
  const ownName = { x: m, y: handY - lineH - 2, w: step * 3, h: lineH };
  const status = { x: m, y: ownName.y - lineH - 2, w: width - 2 * m, h: lineH };

  // The partner at the top, the opponents at the sides: backs fanned a little.
  const fanX = Math.round(small.w * 0.45);
  const fanY = Math.round(small.h * 0.28);
  const topX = Math.round(width / 2 - (small.w + 2 * fanX) / 2);
  const sideY = Math.round(height * (portrait ? 0.36 : 0.3));
  const others: Layout["others"] = [{ slots: [], name: { x: 0, y: 0, w: 0, h: 0 } }];
  // Local seat 1 plays after this player: on the right; 2 the partner, at the top; 3 on the left.
  others[1] = {
    slots: [0, 1, 2].map((i) => ({ x: width - m - small.w, y: sideY + i * fanY, w: small.w, h: small.h })),
    name: { x: width - m - 16 * 17 * text, y: sideY - lineH - 2, w: 16 * 17 * text, h: lineH },
  };
  // Upright, the page's buttons take the top of a narrow window: the partner's hand sits under them.
  const topY = portrait ? m + 44 : m;
  others[2] = {
    slots: [0, 1, 2].map((i) => ({ x: topX + i * fanX, y: topY, w: small.w, h: small.h })),
    name: { x: topX - 200 * text, y: topY + small.h + 2, w: small.w + 2 * fanX + 400 * text, h: lineH },
  };
  others[3] = {
    slots: [0, 1, 2].map((i) => ({ x: m, y: sideY + i * fanY, w: small.w, h: small.h })),
    name: { x: m, y: sideY - lineH - 2, w: 16 * 17 * text, h: lineH },
  };

  // The table's places between the hands: two rows, centred in the space the hands leave.
  const top = topY + small.h + 2 + lineH + m;
  const bottom = status.y - m;
  const left = m + small.w + m;
  const right = width - m - small.w - m;
  const gapX = Math.round(card.w * 0.1);
  const gapY = Math.round(card.h * 0.08);
  // As many columns as the width holds (at least four, overlapping if need be), then rows enough for all.
  const fit = Math.floor((right - left + gapX) / (card.w + gapX));
  const cols = Math.max(4, Math.min(fit, Math.ceil(TABLE_SLOTS / 2)));
  const rows = Math.ceil(TABLE_SLOTS / cols);
  // Where a row cannot hold its places side by side, they overlap, each still showing its corner index.
  const colStep = Math.min(card.w + gapX, (right - left - card.w) / (cols - 1));
  const rowStep = Math.min(card.h + gapY, Math.max(card.h * 0.3, (bottom - top - card.h) / (rows - 1)));
  const usedW = (cols - 1) * colStep + card.w;
  const usedH = (rows - 1) * rowStep + card.h;
  const startX = Math.round(left + Math.max(0, (right - left - usedW) / 2));
  const startY = Math.round(top + Math.max(0, (bottom - top - usedH) / 2));
  // The first places are the middle ones, so a few cards lie at the centre of the table; the later ones
  // go round them.
  const cells: [number, number][] = [];
  for (let r = 0; r < rows; ++r) for (let c = 0; c < cols; ++c) cells.push([r, c]);
  const away = ([r, c]: [number, number]) => Math.hypot((c - (cols - 1) / 2) * colStep, (r - (rows - 1) / 2) * rowStep);
  cells.sort((p, q) => away(p) - away(q) || p[0] - q[0] || p[1] - q[1]);
  const table: Rect[] = cells
    .slice(0, TABLE_SLOTS)
    .map(([r, c]) => ({ x: Math.round(startX + c * colStep), y: Math.round(startY + r * rowStep), w: card.w, h: card.h }));

  const stock = { x: m, y: m, w: small.w, h: small.h };
  const pileX = width - m - small.w;
  const piles = [
    { x: pileX, y: height - m - small.h, w: small.w, h: small.h },
    { x: pileX, y: m + 44, w: small.w, h: small.h },
  ];
  // The match score in two rows above the player's side's pile.
  const score = { x: Math.round(width / 2), y: piles[0].y - 2 * lineH - 4, w: width - m - Math.round(width / 2), h: 2 * lineH };
  const notice = { x: m, y: Math.round(top - lineH - 2), w: width - 2 * m, h: lineH };
  return { width, height, card, small, text, hand, others, ownName, status, notice, table, stock, piles, score };
}

/** The rectangle of a place. */
export function placeRect(l: Layout, p: Place): Rect {
  switch (p.kind) {
    case "hand":
      return p.seat === 0 ? l.hand[p.slot] ?? l.hand[0] : l.others[p.seat].slots[p.slot] ?? l.others[p.seat].slots[0];
    case "table":
      return l.table[p.slot] ?? l.table[l.table.length - 1];
    case "pile":
      return l.piles[p.side];
    case "stock":
      return l.stock;
  }
}

export function inside(r: Rect, x: number, y: number): boolean {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

/** The table's cards in the order they are drawn: where places overlap, each top left corner stays in sight. */
export function drawOrder<T extends { slot: number }>(l: Layout, cards: T[]): T[] {
  const at = (t: T): Rect => l.table[t.slot] ?? l.table[0];
  return [...cards].sort((a, b) => at(a).y - at(b).y || at(a).x - at(b).x);
}
