// What the browser tests share: a table served by the real game on loopback, computer seats joining it,
// a headless Chromium, and a browser seat played by real clicks on the page.
import { spawn } from "node:child_process";
import { chromium } from "playwright-core";

export const GAME = process.env.QUINDORA_GAME ?? "quindora";
export const CHROMIUM = process.env.QUINDORA_CHROMIUM ?? "/usr/bin/chromium";
const ENV = { ...process.env, SDL_VIDEODRIVER: process.env.SDL_VIDEODRIVER ?? "dummy", SDL_AUDIODRIVER: "dummy" };
const children = new Set();

/** Every process a test started is ended with it. */
export function endAll() {
  for (const c of children) c.kill("SIGKILL");
  children.clear();
}

function start(args, env = ENV) {
  const child = spawn(GAME, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  children.add(child);
  child.on("exit", () => children.delete(child));
  return child;
}

/** `quindora --serve` on loopback at any free ports; resolves with its code and the page's link. */
export function serveTable(extra = [], { fast = true } = {}) {
  const pace = fast ? ["--fast"] : [];
  const server = start(["--serve", "--bind", "127.0.0.1", "--port", "0", "--web-port", "0", ...pace, ...extra]);
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`the table printed no link: ${text}`)), 10000);
    // The address and the link come on standard output (on standard error when the plays are logged).
    const read = (d) => {
      text += d;
      const where = text.match(/:(\d+), code (\w+)/);
      const link = text.match(/https?:\/\/\S+/);
      if (where && link) {
        clearTimeout(timer);
        // The link names the machine; the tests stay on loopback, at the same port.
        const url = new URL(link[0]);
        url.hostname = "127.0.0.1";
        resolve({ server, port: Number(where[1]), code: where[2], url: url.toString() });
      }
    };
    server.stdout.on("data", read);
    server.stderr.on("data", read);
    server.on("exit", (status) => reject(new Error(`the table ended (${status}): ${text}`)));
  });
}

/** Computer seats joining by the game's own protocol; `seats[i]`, when given, is the seat `names[i]` asks for. */
export function bots(port, code, names, seats = []) {
  return names.map((name, i) =>
    start(["--join", `127.0.0.1:${port}`, "--code", code, "--bot", "--name", name,
      ...(seats[i] === undefined ? [] : ["--seat", String(seats[i])])]),
  );
}

/** A person's game window joining the table (needs an X display). */
export function windowSeat(port, code, name) {
  return start(["--join", `127.0.0.1:${port}`, "--code", code, "--name", name, "--windowed"], {
    ...process.env,
    SDL_AUDIODRIVER: "dummy",
  });
}

export async function launch() {
  return chromium.launch({ executablePath: CHROMIUM, args: ["--no-sandbox", "--mute-audio"] });
}

/** Opens the link, fills the form and sits down; resolves once the table has seated the page. */
export async function sitDown(page, url, name, seat) {
  await page.goto(url);
  await page.fill("#name", name);
  await page.selectOption("#seat", String(seat));
  await page.click("#join-button");
  await page.waitForFunction((s) => window.quindora.debug().model.seat === s, seat, { timeout: 10000 });
}

/** The page's picture of the table, as plain values. */
export function view(page) {
  return page.evaluate(() => {
    const { model: m, layout: l } = window.quindora.debug();
    return {
      seat: m.seat,
      handNo: m.handNo,
      playNo: m.playNo,
      hand: m.hand,
      handCounts: m.handCounts,
      table: m.table,
      piles: m.piles,
      stock: m.stock,
      myTurn: m.myTurn(),
      busy: m.busy(),
      chosen: m.chosenCard,
      scorePage: m.scorePage,
      checked: m.checked,
      desyncs: m.desyncs,
      seats: m.seats,
      instant: m.instant,
      layout: l,
    };
  });
}

// A point inside a place that no later card covers: its top left corner.
const corner = (r) => ({ x: r.x + Math.min(10, r.w / 4), y: r.y + Math.min(10, r.h / 4) });

/** Plays one turn by clicks: the first card of the hand, then, if it asks, the table cards of its first capture. */
export async function playTurn(page) {
  const v = await view(page);
  const slot = v.hand.findIndex((c) => c !== null);
  const hand = v.layout.hand[slot];
  await page.mouse.click(hand.x + hand.w / 2, hand.y + hand.h / 2);
  const options = await page.evaluate(() => {
    const m = window.quindora.debug().model;
    return m.chosenCard === null ? [] : m.choice(m.chosenCard).options[0];
  });
  for (const code of options) {
    const now = await view(page);
    const t = now.table.find((t) => t.code === code);
    if (!t) break;
    const p = corner(now.layout.table[t.slot]);
    await page.mouse.click(p.x, p.y);
  }
}

/** Plays the page's turns by clicks until `done(view)` holds; bounded in time. */
export async function playUntil(page, done, timeoutMs = 90000) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const v = await view(page);
    if (done(v)) return v;
    if (v.myTurn) await playTurn(page);
    else await page.waitForTimeout(40);
  }
  throw new Error(`not done within ${timeoutMs} ms: ${JSON.stringify(await view(page)).slice(0, 400)}`);
}

/** Whether every card of the pack is somewhere in the picture: hands, stock, table, piles. */
export function cardsAddUp(v) {
  const inHands = v.handCounts.reduce((a, b) => a + b, 0);
  return inHands + v.stock + v.table.length + v.piles[0].length + v.piles[1].length === 40;
}
