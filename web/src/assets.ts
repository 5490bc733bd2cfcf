// The pack's pictures and sounds as the pack builder exported them: sheets named by an index, loaded once.

export interface ArtIndex {
  scale: number;
  felt: string;
  font: { cell: [number, number]; columns: number; advance: number; first: number; last: number };
  // The wider font sheets' cells (accented Latin, Greek): cell 0 the placeholder, then the ranges' characters.
  wide?: { columns: number; ranges: [number, number][] };
  decks: { name: string; width: number; height: number }[];
  sheets: string[];
  items: Record<string, [number, number, number, number, number]>; // sheet, x, y, w, h in sheet pixels
}

/** One picture on a sheet; sizes in the standard pack's pixels (the sheet's divided by its scale). */
export interface Sprite {
  image: CanvasImageSource;
  sx: number;
  sy: number;
  sw: number;
  sh: number;
  w: number;
  h: number;
}

export class Art {
  private readonly sheets: (HTMLImageElement | undefined)[] = [];

  private constructor(
    readonly index: ArtIndex,
    readonly felt: HTMLImageElement,
  ) {}

  /**
   * Loads art/<scale>x/ beside the page: resolves once the felt is there (the first thing the page shows),
   * then loads the one deck shown and the sheet of the rest, calling `loaded` as each arrives.
   */
  static async load(scale: number, deck: string, loaded: () => void): Promise<Art> {
    const base = `art/${scale}x/`;
    const index = (await (await fetch(base + "index.json")).json()) as ArtIndex;
    const art = new Art(index, await loadImage(base + index.felt));
    index.sheets.forEach((f, i) => {
      if (f.startsWith("cards-") && f !== `cards-${deck}.png`) return;
      loadImage(base + f)
        .then((img) => {
          art.sheets[i] = img;
          loaded();
        })
        .catch((e) => console.error("quindora:", e));
    });
    return art;
  }

  sprite(name: string): Sprite | undefined {
    const item = this.index.items[name];
    if (!item) return undefined;
    const [sheet, sx, sy, sw, sh] = item;
    const image = this.sheets[sheet];
    if (!image) return undefined; // not loaded yet: drawn once it is
    const s = this.index.scale;
    return { image, sx, sy, sw, sh, w: sw / s, h: sh / s };
  }

  deck(name: string): { name: string; width: number; height: number } {
    return this.index.decks.find((d) => d.name === name) ?? this.index.decks[0];
  }
}

// Decoded before it is first drawn, so no frame of a flight waits for a sheet's decoding.
async function loadImage(url: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = url;
  try {
    await img.decode();
  } catch {
    throw new Error(`cannot load ${url}`);
  }
  return img;
}
