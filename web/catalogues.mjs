// Reads the game's message catalogues (po/<ll>.po, the languages of po/LINGUAS) and keeps, for each language,
// the translations of the texts the page shows: the msgids named by _("...") and C_("context", "...") in
// src/texts.ts. build.mjs serves the result to the page as the module "quindora:catalogues".
import { readFileSync } from "node:fs";
import { join } from "node:path";

// A C string literal of a .po file or of texts.ts, without its quotes, as the text it stands for.
function unquote(body) {
  return body.replace(/\\(["\\nt])/g, (_m, c) => ({ n: "\n", t: "\t" })[c] ?? c);
}

/** The entries of a .po file: key (context, U+0004, msgid; or msgid) to msgstr, fuzzy and empty ones left out. */
export function parsePo(text) {
  const entries = {};
  for (const block of text.split(/\n\s*\n/)) {
    const fields = {};
    let field = null;
    let fuzzy = false;
    for (const line of block.split("\n")) {
      if (line.startsWith("#,") && line.includes("fuzzy")) fuzzy = true;
      if (line.startsWith("#")) continue;
      const m = /^(msgctxt|msgid|msgstr)\s+"(.*)"\s*$/.exec(line);
      if (m) {
        field = m[1];
        fields[field] = unquote(m[2]);
      } else if (field && /^\s*".*"\s*$/.test(line)) {
        fields[field] += unquote(line.trim().slice(1, -1));
      }
    }
    if (fuzzy || !fields.msgid || !fields.msgstr) continue;
    const key = fields.msgctxt !== undefined ? `${fields.msgctxt}\u0004${fields.msgid}` : fields.msgid;
    entries[key] = fields.msgstr;
  }
  return entries;
}

/** The keys texts.ts asks for, in its order. */
export function pageKeys(source) {
  const str = '"((?:[^"\\\\]|\\\\.)*)"';
  const call = new RegExp(`\\bC_\\(\\s*${str}\\s*,\\s*${str}\\s*\\)|\\b_\\(\\s*${str}\\s*\\)`, "g");
  const keys = [];
  for (const m of source.matchAll(call)) {
    keys.push(m[3] !== undefined ? unquote(m[3]) : `${unquote(m[1])}\u0004${unquote(m[2])}`);
  }
  return [...new Set(keys)];
}

/** For each language of po/LINGUAS, the page's keys to their translations. */
export function pageCatalogues(poDir, textsFile) {
  const keys = pageKeys(readFileSync(textsFile, "utf8"));
  const languages = readFileSync(join(poDir, "LINGUAS"), "utf8")
    .split("\n")
    .map((l) => l.trim())
    .filter((l) => /^[a-z]/.test(l));
  const catalogues = {};
  for (const ll of languages) {
    const po = parsePo(readFileSync(join(poDir, `${ll}.po`), "utf8"));
    catalogues[ll] = Object.fromEntries(keys.filter((k) => po[k]).map((k) => [k, po[k]]));
  }
  return { keys, catalogues };
}
