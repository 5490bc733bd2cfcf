// Checks the pack builder's export for the page (build/web): each index names every picture the page draws,
// each inside its sheet (the wider font sheets too, with their cell map), the 2x pictures exactly twice the 1x ones, and every sound file there.
// Usage: node check_art.mjs BUILD_DIR/web
import { readFileSync, existsSync } from "node:fs";
import { join } from "node:path";

const web = process.argv[2];
const faults = [];
const codes = [...Array(28).keys(), ...Array.from({ length: 12 }, (_, i) => 40 + i)];
const pngSize = (file) => {
  const b = readFileSync(file);
  return [b.readUInt32BE(16), b.readUInt32BE(20)]; // IHDR's width and height
};
const indexes = {};
for (const scale of [1, 2]) {
  const dir = join(web, "art", `${scale}x`);
  const index = JSON.parse(readFileSync(join(dir, "index.json"), "utf8"));
  indexes[scale] = index;
  if (index.scale !== scale) faults.push(`${dir}: scale ${index.scale}`);
  if (!existsSync(join(dir, index.felt))) faults.push(`${dir}: no felt`);
  const sizes = index.sheets.map((f) => pngSize(join(dir, f)));
  const wanted = ["font/hand", "font/deluxe", "font/hand-wide", "font/deluxe-wide", "score_sheet", "mark/turn"];
  if (!index.wide?.ranges?.length) faults.push(`${dir}: no cell map of the wider font sheets`);
  for (const deck of index.decks) {
    for (const what of [...codes, "back", "frame", "focus"]) wanted.push(`${deck.name}/${what}`);
  }
  for (const name of wanted) if (!index.items[name]) faults.push(`${scale}x: no ${name}`);
  for (const [name, [sheet, x, y, w, h]] of Object.entries(index.items)) {
    const [sw, sh] = sizes[sheet];
    if (x < 0 || y < 0 || x + w > sw || y + h > sh) faults.push(`${scale}x: ${name} lies outside its sheet`);
  }
  for (const deck of index.decks) {
    const [, , , w, h] = index.items[`${deck.name}/0`] ?? [];
    if (w !== deck.width * scale || h !== deck.height * scale) faults.push(`${scale}x: ${deck.name} cards are ${w}x${h}`);
  }
}
for (const [name, item] of Object.entries(indexes[1].items)) {
  const big = indexes[2].items[name];
  if (!big || big[3] !== 2 * item[3] || big[4] !== 2 * item[4]) faults.push(`${name}: the 2x picture is not twice the 1x one`);
}
for (const f of ["card_flip.wav", "card_flip2.wav", "card_flip3.wav", "sign1.wav", "sign2.wav", "sign3.wav", "shuffle.wav", "win_game.wav", "lose_game.wav"]) {
  const file = join(web, "sounds", f);
  if (!existsSync(file) || readFileSync(file).subarray(0, 4).toString() !== "RIFF") faults.push(`no sound ${f}`);
}
for (const f of faults) console.error(`FAIL: ${f}`);
console.log(faults.length ? `${faults.length} faults` : "the page's art and sounds are all there");
process.exit(faults.length ? 1 : 0);
