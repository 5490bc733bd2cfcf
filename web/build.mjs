// Builds the page with esbuild: the bundle, its styles and index.html into one folder; with --tests, the
// unit tests into .test-out/ and runs them with `node --test`. Both take the page's texts in every language
// from the game's catalogues (../po) at build time, as the module "quindora:catalogues".
import { build } from "esbuild";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { pageCatalogues } from "./catalogues.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
// The catalogues as a module of the bundle; the page's keys go with them so that a test can check each
// language has every text.
const catalogues = {
  name: "quindora-catalogues",
  setup(b) {
    b.onResolve({ filter: /^quindora:catalogues$/ }, () => ({ path: "catalogues", namespace: "quindora" }));
    b.onLoad({ filter: /.*/, namespace: "quindora" }, () => {
      const { keys, catalogues: c } = pageCatalogues(join(here, "..", "po"), join(here, "src", "texts.ts"));
      return {
        contents: `export const CATALOGUES = ${JSON.stringify(c)};\nexport const KEYS = ${JSON.stringify(keys)};\n`,
        loader: "js",
        watchFiles: [join(here, "src", "texts.ts"), ...Object.keys(c).map((ll) => join(here, "..", "po", `${ll}.po`))],
      };
    });
  },
};
const at = (flag, otherwise) => (args.includes(flag) ? args[args.indexOf(flag) + 1] : otherwise);

if (args.includes("--tests")) {
  const out = join(here, ".test-out");
  rmSync(out, { recursive: true, force: true });
  const entries = readdirSync(join(here, "test"))
    .filter((f) => f.endsWith(".test.ts"))
    .map((f) => join(here, "test", f));
  await build({
    entryPoints: entries,
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node18",
    outdir: out,
    outExtension: { ".js": ".mjs" },
    logLevel: "warning",
    plugins: [catalogues],
  });
  // Node 18's runner takes the files themselves (later ones also take globs).
  const files = readdirSync(out).map((f) => join(out, f));
  const run = spawnSync(process.execPath, ["--test", ...files], { stdio: "inherit" });
  process.exit(run.status ?? 1);
} else {
  const out = at("--outdir", join(here, "dist"));
  mkdirSync(out, { recursive: true });
  await build({
    entryPoints: [join(here, "src", "main.ts")],
    bundle: true,
    minify: true,
    format: "iife",
    target: ["es2020"],
    outfile: join(out, "quindora.js"),
    logLevel: "warning",
    plugins: [catalogues],
  });
  copyFileSync(join(here, "index.html"), join(out, "index.html"));
  copyFileSync(join(here, "src", "style.css"), join(out, "style.css"));
}
