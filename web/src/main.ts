// The page: the join form, the connection to the table (and getting back after a cut or a reload), the
// input of mouse, touch and keys, and the frame loop that advances and draws the table.
import { Art } from "./assets";
import { Sounds } from "./audio";
import { computeLayout, drawOrder, inside, type Layout } from "./layout";
import { TableModel } from "./model";
import { decode, encode, isNoToken, Malformed, noToken, PROTOCOL_VERSION, type Message, type Token } from "./protocol";
import { Renderer } from "./render";
import { pickLanguage, TEXTS, useLanguage } from "./texts";

const STORE_KEY = "quindora.seat";
const DECK = "napoli";
const NOTICE_MS = 5000;
const RETRY_MS = 1500;
const CATCH_UP_QUIET_MS = 250; // a rejoin's told hand comes at once: the first pause after it ends it

interface Kept {
  code: string;
  name: string;
  seat: number;
  token: string; // hex
}

const $ = <T extends HTMLElement>(id: string): T => document.getElementById(id) as T;

function hex(t: Token): string {
  return Array.from(t, (b) => b.toString(16).padStart(2, "0")).join("");
}
function unhex(s: string): Token {
  const t = noToken();
  for (let i = 0; i < t.length && 2 * i + 1 < s.length; ++i) t[i] = parseInt(s.slice(2 * i, 2 * i + 2), 16) || 0;
  return t;
}
function readKept(): Kept | null {
  try {
    const k = JSON.parse(sessionStorage.getItem(STORE_KEY) ?? "null") as Kept | null;
    return k && typeof k.code === "string" && typeof k.token === "string" ? k : null;
  } catch {
    return null;
  }
}

class Page {
  private readonly canvas = $<HTMLCanvasElement>("table");
  private readonly ctx = this.canvas.getContext("2d")!;
  private model = new TableModel();
  private renderer: Renderer | null = null;
  private art: Art | null = null;
  private artScale = 0;
  private layout: Layout | null = null;
  private ws: WebSocket | null = null;
  private welcomedOn: WebSocket | null = null;
  private want: { code: string; name: string; seat: number } | null = null;
  private lostSince: number | null = null;
  private retryTimer = 0;
  private catchUpTimer = 0;
  private notice = "";
  private noticeUntil = 0;
  private focus = -1;
  private hints = false;
  private tableFocus = -1; // the table card chosen by keys while a capture is chosen
  private dirty = true;
  private leaving = false;
  private painted = false;
  private readonly sounds = new Sounds();
  // Frame times for the benchmark: script time spent in each frame's update and drawing.
  readonly frameMs: number[] = [];

  async start(): Promise<void> {
    this.fillTexts();
    addEventListener("resize", () => this.resize());
    this.canvas.addEventListener("pointerdown", (e) => this.pointer(e));
    this.canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    addEventListener("keydown", (e) => this.key(e));
    $("join").addEventListener("submit", (e) => {
      e.preventDefault();
      this.submit();
    });
    $("pause").addEventListener("click", () => this.togglePause());
    $("sound").addEventListener("click", () => this.toggleSound());
    $("leave").addEventListener("click", () => this.leave());
    $("start").addEventListener("click", () => this.send({ type: "start" }));
    await this.resize();
    const kept = readKept();
    const params = new URLSearchParams(location.search);
    if (kept && !isNoToken(unhex(kept.token))) {
      this.want = { code: kept.code, name: kept.name, seat: kept.seat };
      this.connect();
    } else {
      ($("code") as HTMLInputElement).value = params.get("code") ?? "";
      this.showForm("");
    }
    requestAnimationFrame((t) => this.frame(t));
  }

  private fillTexts(): void {
    // The browser's languages choose the page's, once, before any text is shown.
    const language = pickLanguage(navigator.languages ?? [navigator.language]);
    useLanguage(language);
    document.documentElement.lang = language;
    document.title = TEXTS.title;
    $("join-title").textContent = TEXTS.joinHeading;
    $("code-label").textContent = TEXTS.codeLabel;
    $("name-label").textContent = TEXTS.nameLabel;
    $("seat-label").textContent = TEXTS.seatLabel;
    $("join-button").textContent = TEXTS.join;
    $("start").textContent = TEXTS.startNow;
    $("leave").textContent = TEXTS.leave;
    const seat = $<HTMLSelectElement>("seat");
    seat.add(new Option(TEXTS.anySeat, "-1"));
    for (let s = 0; s < 4; ++s) seat.add(new Option(TEXTS.seatN(s), String(s)));
    this.updateButtons();
  }

  // ---- Size and art ----

  private async resize(): Promise<void> {
    const dpr = window.devicePixelRatio || 1;
    const w = window.innerWidth;
    const h = window.innerHeight;
    this.canvas.width = Math.round(w * dpr);
    this.canvas.height = Math.round(h * dpr);
    this.ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const deckSize = this.art?.deck(DECK) ?? { width: 91, height: 151 };
    this.layout = computeLayout(w, h, deckSize.width, deckSize.height);
    // The art drawn at the size the screen shows it: twice the pack's size once a card is shown larger.
    const want = this.layout.card.w * dpr > deckSize.width * 1.1 ? 2 : 1;
    if (want !== this.artScale) {
      this.artScale = want;
      const art = await Art.load(want, DECK, () => (this.dirty = true));
      this.art = art;
      if (this.renderer) this.renderer.setArt(art);
      else this.renderer = new Renderer(this.ctx, art);
    }
    this.dirty = true;
  }

  // ---- The connection ----

  private submit(): void {
    const code = ($("code") as HTMLInputElement).value.trim();
    if (!/^[A-Za-z0-9]{1,16}$/.test(code)) {
      this.showForm(TEXTS.badCode);
      return;
    }
    const name = ($("name") as HTMLInputElement).value;
    const seat = Number(($("seat") as HTMLSelectElement).value);
    this.sounds.unlock();
    this.want = { code, name, seat };
    this.model = new TableModel();
    this.leaving = false;
    $("join").hidden = true;
    this.connect();
  }

  private connect(): void {
    if (!this.want) return;
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    const ws = new WebSocket(`${scheme}://${location.host}/table`);
    ws.binaryType = "arraybuffer";
    this.ws = ws;
    const kept = readKept();
    const token = kept && kept.code === this.want.code ? unhex(kept.token) : noToken();
    ws.onopen = () => {
      this.send({
        type: "hello",
        version: PROTOCOL_VERSION,
        code: this.want!.code,
        name: this.want!.name,
        seat: this.want!.seat,
        token,
      });
    };
    ws.onmessage = (e) => this.message(new Uint8Array(e.data as ArrayBuffer));
    ws.onclose = () => this.closed(ws);
    this.dirty = true;
  }

  private message(bytes: Uint8Array): void {
    let m: Message;
    try {
      m = decode(bytes);
    } catch (e) {
      // A table that sends what the protocol does not allow cannot be followed.
      console.error("quindora:", e instanceof Malformed ? e.message : e);
      this.ws?.close();
      return;
    }
    const now = performance.now();
    if (m.type === "welcome") this.welcomed(m);
    if (this.model.instant) this.extendCatchUp();
    if (m.type === "turn" && this.model.instant) this.endCatchUp();
    this.model.receive(m, now);
    if (m.type === "refused" || m.type === "tableEnded") this.finish(this.model.ended ?? "");
    for (const n of this.model.takeNotices()) this.showNotice(n, now);
    this.updateButtons();
    this.dirty = true;
  }

  private welcomed(m: Extract<Message, { type: "welcome" }>): void {
    // A watcher's second WELCOME, when it sits down, comes on the same connection: nothing to tell again.
    const first = this.welcomedOn !== this.ws;
    this.welcomedOn = this.ws;
    const back = first && (this.lostSince !== null || readKept() !== null);
    this.lostSince = null;
    if (first) {
      // The table tells the hand again after a rejoin: show it at once, without flights or sounds.
      this.model.resetHand();
      this.model.instant = true;
      this.extendCatchUp();
    }
    if (back && !m.watching) this.showNotice(TEXTS.backAtTable, performance.now());
    const kept: Kept = { code: this.want!.code, name: this.want!.name, seat: m.seat, token: hex(m.token) };
    if (!m.watching) sessionStorage.setItem(STORE_KEY, JSON.stringify(kept));
  }

  private extendCatchUp(): void {
    clearTimeout(this.catchUpTimer);
    this.catchUpTimer = window.setTimeout(() => this.endCatchUp(), CATCH_UP_QUIET_MS);
  }
  private endCatchUp(): void {
    clearTimeout(this.catchUpTimer);
    this.model.instant = false;
  }

  private closed(ws: WebSocket): void {
    if (ws !== this.ws) return;
    this.ws = null;
    if (this.leaving || this.model.ended !== null) return;
    const now = performance.now();
    if (this.model.seat < 0 && this.lostSince === null) {
      // Never seated: the table could not be reached.
      this.finish(TEXTS.cannotConnect);
      return;
    }
    this.lostSince ??= now;
    // Back with the token while the table keeps the seat; after that, the seat is gone.
    if (now - this.lostSince > 30000) {
      sessionStorage.removeItem(STORE_KEY);
      this.finish(TEXTS.cannotConnect);
      return;
    }
    this.model.resetHand();
    this.retryTimer = window.setTimeout(() => this.connect(), RETRY_MS);
    this.dirty = true;
  }

  private finish(text: string): void {
    sessionStorage.removeItem(STORE_KEY);
    clearTimeout(this.retryTimer);
    this.lostSince = null;
    const ws = this.ws;
    this.ws = null;
    ws?.close();
    this.showForm(text);
  }

  private send(m: Message): void {
    if (this.ws?.readyState === WebSocket.OPEN) this.ws.send(encode(m));
  }

  private leave(): void {
    this.leaving = true;
    this.send({ type: "leave" });
    this.finish(TEXTS.leftTable);
    this.model = new TableModel();
  }

  private togglePause(): void {
    if (!this.model.started) return;
    this.send({ type: this.model.pausedBy === null ? "pause" : "resume" });
  }

  private toggleSound(): void {
    this.sounds.muted = !this.sounds.muted;
    this.updateButtons();
  }

  private showForm(error: string): void {
    $("join-error").textContent = error;
    $("join").hidden = false;
    $("bar").hidden = true;
  }

  private showNotice(text: string, now: number): void {
    this.notice = text;
    this.noticeUntil = now + NOTICE_MS;
  }

  private updateButtons(): void {
    const seated = this.model.seat >= 0 && $("join").hidden;
    $("bar").hidden = !seated;
    $("start").hidden = this.model.started || this.model.watching;
    $("pause").hidden = !this.model.started;
    $("pause").textContent = this.model.pausedBy === null ? TEXTS.pause : TEXTS.resume;
    $("sound").textContent = this.sounds.muted ? TEXTS.soundOff : TEXTS.soundOn;
  }

  // ---- Input ----

  private pointer(e: PointerEvent): void {
    this.sounds.unlock();
    const l = this.layout;
    if (!l || this.model.seat < 0) return;
    const m = this.model;
    if (m.scorePage && !m.busy()) {
      m.next();
    } else if (e.button === 0 || e.pointerType !== "mouse") {
      const slot = l.hand.findIndex((r) => inside(r, e.clientX, e.clientY));
      const card = slot >= 0 ? m.hand[slot] : null;
      if (card !== null && card !== undefined) m.chooseHandCard(card);
      else {
        const t = this.tableCardAt(e.clientX, e.clientY);
        if (t !== null) m.toggleTableCard(t);
      }
    } else if (e.button === 2) {
      const t = this.tableCardAt(e.clientX, e.clientY);
      if (t !== null && m.selected.includes(t)) m.toggleTableCard(t);
    }
    this.flush();
  }

  // The topmost table card under a point, as drawn.
  private tableCardAt(x: number, y: number): number | null {
    const l = this.layout!;
    const hit = drawOrder(l, this.model.table).reverse().find((t) => inside(l.table[t.slot], x, y));
    return hit ? hit.code : null;
  }

  // The game window's keys, where a browser lets a page have them.
  private key(e: KeyboardEvent): void {
    if (!$("join").hidden) return;
    this.sounds.unlock();
    const m = this.model;
    const cards = m.hand.map((c, i) => (c !== null ? i : -1)).filter((i) => i >= 0);
    const key = e.key;
    if (key === "Escape") this.leave();
    else if (key === "p" || key === "P") this.togglePause();
    else if (key === "m" || key === "M") this.toggleSound();
    else if (key === "h" || key === "H") this.hints = !this.hints;
    else if (m.scorePage && (key === "Enter" || key === " ")) m.next();
    else if (!m.started && key === "Enter") this.send({ type: "start" });
    else if (m.chosenCard !== null && (key === "ArrowUp" || key === "ArrowDown" || key === "Tab")) {
      // Choosing the table cards a card takes: the arrows and Tab go round them, Space takes or leaves one.
      const order = drawOrder(this.layout!, m.table).map((t) => t.code);
      const at = order.indexOf(this.tableFocus);
      const step = key === "ArrowUp" || (key === "Tab" && e.shiftKey) ? -1 : 1;
      this.tableFocus = order[(at + step + order.length) % Math.max(order.length, 1)] ?? -1;
    } else if (m.chosenCard !== null && key === " " && this.tableFocus >= 0) m.toggleTableCard(this.tableFocus);
    else if (key === "1" || key === "2" || key === "3") this.focus = cards[Number(key) - 1] ?? this.focus;
    else if (key === "ArrowLeft" || key === "ArrowRight") {
      const at = cards.indexOf(this.focus);
      const step = key === "ArrowLeft" ? -1 : 1;
      this.focus = cards[(Math.max(at, 0) + step + cards.length) % Math.max(cards.length, 1)] ?? -1;
    } else if ((key === "Enter" || key === " ") && this.focus >= 0) {
      const card = m.hand[this.focus];
      if (card !== null) m.chooseHandCard(card);
    } else return;
    e.preventDefault();
    this.flush();
  }

  private flush(): void {
    for (const out of this.model.takeOutgoing()) this.send(out);
    this.dirty = true;
  }

  // ---- The frame ----

  private frame(t: number): void {
    requestAnimationFrame((n) => this.frame(n));
    const begin = performance.now();
    const m = this.model;
    const moving = m.flights().length > 0;
    m.advance(t);
    this.flush();
    for (const s of m.takeSounds()) this.sounds.play(s);
    if (this.notice && t > this.noticeUntil) {
      this.notice = "";
      this.dirty = true;
    }
    if (!this.renderer || !this.layout || (!this.dirty && !moving && m.flights().length === 0)) return;
    this.dirty = false;
    this.renderer.draw({
      model: m,
      layout: this.layout,
      deck: DECK,
      now: t,
      notice: this.notice,
      connection: this.lostSince !== null ? TEXTS.connectionLost : this.ws && m.seat < 0 ? TEXTS.connecting : "",
      focus: this.focus,
      hints: this.hints,
      tableFocus: m.chosenCard !== null ? this.tableFocus : -1,
    });
    if (!this.painted) {
      this.painted = true;
      performance.mark("quindora-first-paint");
    }
    if (moving) this.frameMs.push(performance.now() - begin);
    if (this.frameMs.length > 2000) this.frameMs.splice(0, 1000);
  }

  /** What the browser tests read: the picture's state and where its places lie. */
  debug(): object {
    return {
      model: this.model,
      layout: this.layout,
      frameMs: this.frameMs,
      artScale: this.artScale,
      lacking: [...(this.renderer?.lacking ?? [])],
    };
  }
}

const page = new Page();
(window as unknown as { quindora: Page }).quindora = page;
void page.start();
