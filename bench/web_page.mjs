// The browser page's costs, measured in Debian's Chromium, headless, against a real table on loopback:
// the script and styles as a browser downloads them (gzip), the first paint of the table after the link is
// opened, and the script time per frame while cards fly during a hand (a browser seat and three computer
// seats). Not a test: it prints medians and the goals beside them.
// Usage: QUINDORA_GAME=build/quindora node bench/web_page.mjs [BUILD_DIR] [RUNS]
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { bots, endAll, launch, playUntil, serveTable, sitDown } from "../web/e2e/table.mjs";

const build = process.argv[2] ?? "build";
const runs = Number(process.argv[3] ?? 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];

const bytes = ["quindora.js", "style.css", "index.html"].map((f) => gzipSync(readFileSync(join(build, "web", f)), { level: 9 }).length);
console.log(`script, styles and page, gzip: ${(bytes.reduce((a, b) => a + b, 0) / 1024).toFixed(1)} KB (goal: at most 150 KB)`);

const browser = await launch();
try {
  const table = await serveTable(["--seed", "9"]);
  // First paint: from the start of navigation to the first frame the page draws, in a fresh context each time.
  const paints = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.goto(table.url);
    await page.waitForFunction(() => performance.getEntriesByName("quindora-first-paint").length > 0, null, { timeout: 10000 });
    paints.push(await page.evaluate(() => performance.getEntriesByName("quindora-first-paint")[0].startTime));
    await context.close();
  }
  console.log(`first paint after the link is opened: median ${median(paints).toFixed(0)} ms over ${runs} loads (goal: at most 1000 ms)`);

  // Script time per frame while cards fly: the page's own frame timings of a whole hand.
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await sitDown(page, table.url, "Bench", 0);
  bots(table.port, table.code, ["b1", "b2", "b3"]);
  await playUntil(page, (v) => v.scorePage !== null && !v.busy);
  const frames = await page.evaluate(() => window.quindora.debug().frameMs);
  console.log(
    `script per frame during flights: median ${median(frames).toFixed(2)} ms, p95 ${quantile(frames, 0.95).toFixed(2)} ms, ` +
      `max ${Math.max(...frames).toFixed(2)} ms over ${frames.length} frames (goal: at most 2 ms)`,
  );
} finally {
  await browser.close();
  endAll();
}
