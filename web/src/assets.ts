// The pack's pictures and sounds as the pack builder exported them: sheets named by an index, loaded once.

export interface ArtIndex {
  scale: number;
  felt: string;
  font: { cell: [number, number]; columns: number; advance: number; first: number; last: number };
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
  private constructor(
    readonly index: ArtIndex,
    private readonly sheets: HTMLImageElement[],
    readonly felt: HTMLImageElement,
  ) {}

  /** Loads art/<scale>x/ beside the page: the felt, the one deck shown, and the sheet of the rest. */
  static async load(scale: number, deck: string): Promise<Art> {
    const base = `art/${scale}x/`;
    const index = (await (await fetch(base + "index.json")).json()) as ArtIndex;
    const wanted = (f: string): boolean => !f.startsWith("cards-") || f === `cards-${deck}.png`;
    const [felt, ...sheets] = await Promise.all([
      loadImage(base + index.felt),
      ...index.sheets.map((f) => (wanted(f) ? loadImage(base + f) : null)),
    ]);
    return new Art(index, sheets as HTMLImageElement[], felt as HTMLImageElement);
  }

  sprite(name: string): Sprite | undefined {
    const item = this.index.items[name];
    if (!item) return undefined;
    const [sheet, sx, sy, sw, sh] = item;
    const s = this.index.scale;
    return { image: this.sheets[sheet], sx, sy, sw, sh, w: sw / s, h: sh / s };
  }

  deck(name: string): { name: string; width: number; height: number } {
    return this.index.decks.find((d) => d.name === name) ?? this.index.decks[0];
  }
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error(`cannot load ${url}`));
    img.src = url;
  });
}
