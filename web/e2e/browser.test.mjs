// The browser seat end to end: the real table (`quindora --serve --fast`) on loopback, the page in Debian's
// Chromium, headless, played by real clicks. Without Chromium or the game these tests skip, except in CI,
// where they fail.
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { parsePo } from "../catalogues.mjs";
import { bots, cardsAddUp, CHROMIUM, endAll, launch, playUntil, serveTable, sitDown, view, windowSeat } from "./table.mjs";

const missing = !existsSync(CHROMIUM) ? `no Chromium at ${CHROMIUM}` : !process.env.QUINDORA_GAME ? "QUINDORA_GAME is not set" : "";
if (missing && process.env.CI) throw new Error(`the browser tests cannot run: ${missing}`);
const skip = missing || false;
after(endAll);

async function withPage(viewport, body, contextOptions = {}) {
  const browser = await launch();
  try {
    const context = await browser.newContext({ viewport, deviceScaleFactor: 1, ...contextOptions });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await body(page);
    assert.deepEqual(errors, [], "the page threw");
  } finally {
    await browser.close();
    endAll();
  }
}

test("a browser seat and three computer seats play a whole hand by clicks", { skip, timeout: 150000 }, async () => {
  await withPage({ width: 1280, height: 800 }, async (page) => {
    const table = await serveTable(["--seed", "7"]);
    await sitDown(page, table.url, "Web", 0);
    bots(table.port, table.code, ["b1", "b2", "b3"]);
    const end = await playUntil(page, (v) => v.scorePage !== null && !v.busy);
    assert.equal(end.desyncs, 0, "the picture went out of step with the table");
    assert.equal(end.checked, 36);
    assert.equal(end.scorePage.we.cards + end.scorePage.they.cards, 40);
    // The score page is clicked away: the next hand is dealt.
    await page.mouse.click(640, 400);
    await page.waitForFunction(() => window.quindora.debug().model.scorePage === null, null, { timeout: 20000 });
  });
});

test("a reload in the middle of a hand comes back to the same seat and hand", { skip, timeout: 150000 }, async () => {
  await withPage({ width: 1024, height: 768 }, async (page) => {
    // At a player's pace: a fast table with nobody to wait for would play on to later hands while the page
    // reloads.
    const table = await serveTable(["--seed", "11"], { fast: false });
    await sitDown(page, table.url, "Web", 2);
    bots(table.port, table.code, ["b0", "b1", "b3"]);
    const before = await playUntil(page, (v) => v.playNo >= 6 && !v.busy);
    await page.reload();
    const back = await page.waitForFunction(
      (b) => {
        const m = window.quindora.debug().model;
        return m.seat === b.seat && m.handNo === b.handNo && m.playNo >= b.playNo && !m.instant && !m.busy() && m;
      },
      before,
      { timeout: 20000 },
    );
    assert.ok(back, "not back at the same seat and hand");
    const v = await view(page);
    assert.ok(cardsAddUp(v), "the hand told again does not add up to the pack");
    const held = (hand) => hand.filter((c) => c !== null).sort((a, b) => a - b);
    if (v.playNo === before.playNo) assert.deepEqual(held(v.hand), held(before.hand), "other cards in the hand");
    // It plays on from there, every play told again and new in step with the table.
    const later = await playUntil(page, (v) => (v.playNo >= before.playNo + 5 || v.scorePage !== null) && !v.busy);
    assert.equal(later.desyncs, 0);
  });
});

// The hand's three cards must lie where the layout puts them, each showing a card rather than felt.
async function handCardsShow(page) {
  const v = await playUntil(page, (v) => v.hand.every((c) => c !== null) && !v.busy, 30000);
  await page.waitForTimeout(100);
  const shot = await page.screenshot();
  const verdicts = await page.evaluate(
    async ({ png, rects }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${png}`;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      // The felt is green and dark; a card's paper and pictures are not. Points in from each edge.
      const feltLike = (x, y) => {
        const [r, gr, b] = g.getImageData(Math.round(x), Math.round(y), 1, 1).data;
        return gr > r + 15 && gr > b + 5 && r + gr + b < 330;
      };
      return rects.map((r) => {
        const points = [];
        for (const fx of [0.1, 0.5, 0.9]) for (const fy of [0.06, 0.5, 0.94]) points.push([r.x + fx * r.w, r.y + fy * r.h]);
        const felt = points.filter(([x, y]) => feltLike(x, y)).length;
        const beside = feltLike(r.x + r.w / 2, r.y - 0.35 * r.h) ? 0 : 1;
        return { felt, beside };
      });
    },
    { png: shot.toString("base64"), rects: v.layout.hand },
  );
  return { verdicts, layout: v.layout };
}

for (const [name, viewport] of [
  ["a phone held upright", { width: 360, height: 640 }],
  ["a 4K screen", { width: 3840, height: 2160 }],
]) {
  test(`on ${name} the hand's cards lie in their places`, { skip, timeout: 120000 }, async () => {
    await withPage(viewport, async (page) => {
      const table = await serveTable(["--seed", "3"]);
      await sitDown(page, table.url, "Web", 0);
      bots(table.port, table.code, ["b1", "b2", "b3"]);
      const { verdicts, layout } = await handCardsShow(page);
      for (const [i, r] of layout.hand.entries()) {
        assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= viewport.width && r.y + r.h <= viewport.height, `card ${i} off the screen`);
        assert.ok(r.x + r.w / 2 < viewport.width / 2, `card ${i} is not on the left`);
        assert.ok(r.y > viewport.height / 2, `card ${i} is not at the bottom`);
        assert.equal(verdicts[i].felt, 0, `card ${i}: felt where the card should be`);
      }
    });
  });
}

test("a browser seat and a game window sit at one table", { skip: skip || (!process.env.DISPLAY && !process.env.CI && "no X display"), timeout: 150000 }, async () => {
  await withPage({ width: 1024, height: 768 }, async (page) => {
    // The window's player clicks nothing: the table's turn limit plays for them.
    const table = await serveTable(["--seed", "5", "--turn-limit", "1"]);
    await sitDown(page, table.url, "Web", 0);
    windowSeat(table.port, table.code, "Win");
    await page.waitForFunction(() => window.quindora.debug().model.seats.some((s) => s.name === "Win" && s.who === 1), null, {
      timeout: 20000,
    });
    await page.click("#start");
    const end = await playUntil(page, (v) => v.scorePage !== null && !v.busy, 120000);
    assert.equal(end.desyncs, 0);
    assert.ok(end.seats.some((s) => s.name === "Win"));
  });
});

test("in a Greek browser the page speaks Greek and draws every letter", { skip, timeout: 120000 }, async () => {
  const greek = parsePo(readFileSync(new URL("../../po/el.po", import.meta.url), "utf8"));
  const shots = new URL("../test-results/", import.meta.url);
  mkdirSync(shots, { recursive: true });
  await withPage(
    { width: 1024, height: 768 },
    async (page) => {
      const table = await serveTable(["--seed", "3"]);
      await page.goto(table.url);
      assert.equal(await page.textContent("#join-title"), greek["Sit down at a table"]);
      assert.equal(await page.getAttribute("html", "lang"), "el");
      await sitDown(page, table.url, "Νίκος", 0);
      // The lobby, then the table once the computer seats have sat down: drawn with the font sheets' letters.
      await page.waitForTimeout(300);
      await page.screenshot({ path: new URL("greek-lobby.png", shots).pathname });
      // Each at its own seat: started together, they would otherwise sit in whatever order they connect.
      bots(table.port, table.code, ["Ελένη", "Léa", "Jürgen"], [1, 2, 3]);
      await page.waitForFunction(() => window.quindora.debug().model.hand.every((c) => c !== null), null, { timeout: 30000 });
      await page.waitForTimeout(300);
      await page.screenshot({ path: new URL("greek-table.png", shots).pathname });
      const { lacking, model } = await page.evaluate(() => window.quindora.debug());
      assert.deepEqual(lacking, [], "letters drawn as the placeholder");
      assert.deepEqual(model.seats.map((s) => s.name), ["Νίκος", "Ελένη", "Léa", "Jürgen"]);
    },
    { locale: "el-GR" },
  );
});
