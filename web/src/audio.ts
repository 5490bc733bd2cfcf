// The pack's sounds through Web Audio: nothing plays until the first tap or key (browsers require it), and
// a mute switch silences everything.
import type { SoundName } from "./model";

const FILES: Record<SoundName, string[]> = {
  flip: ["card_flip.wav", "card_flip2.wav", "card_flip3.wav"],
  sign: ["sign1.wav", "sign2.wav", "sign3.wav"],
  shuffle: ["shuffle.wav"],
  win: ["win_game.wav"],
  lose: ["lose_game.wav"],
};

export class Sounds {
  private ctx: AudioContext | null = null;
  private buffers = new Map<string, AudioBuffer>();
  muted = false;

  /** Called from a tap or key press: the first one opens the audio output and loads the sounds. */
  unlock(): void {
    if (this.ctx || typeof AudioContext === "undefined") return;
    this.ctx = new AudioContext();
    for (const file of Object.values(FILES).flat()) {
      fetch(`sounds/${file}`)
        .then((r) => r.arrayBuffer())
        .then((data) => this.ctx!.decodeAudioData(data))
        .then((buffer) => this.buffers.set(file, buffer))
        .catch(() => {}); // a sound that does not load stays silent
    }
  }

  play(name: SoundName): void {
    if (this.muted || !this.ctx) return;
    const files = FILES[name];
    const buffer = this.buffers.get(files[Math.floor(Math.random() * files.length)]);
    if (!buffer) return;
    const source = this.ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(this.ctx.destination);
    source.start();
  }
}
