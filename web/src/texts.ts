// Every text the page shows, in one table, in the player's language. The English texts are the msgids of
// the game's message catalogues (po/*.po): where the page says what the game window says, the msgid is the
// window's own and so is its translation; the page's own texts are in the same catalogues, drawn from this
// file by xgettext (the target quindora-pot). build.mjs turns the catalogues into the module imported here.
import { CATALOGUES } from "quindora:catalogues";

/** The languages the page speaks besides English, as the catalogues name them. */
export const LANGUAGES = Object.keys(CATALOGUES);

type Catalogue = Record<string, string>;
let current: Catalogue = {};

/** The first of the browser's languages the page speaks ("en" included), else English. */
export function pickLanguage(preferred: readonly string[]): string {
  for (const tag of preferred) {
    const ll = tag.toLowerCase().split(/[-_]/)[0];
    if (ll === "en" || LANGUAGES.includes(ll)) return ll;
  }
  return "en";
}

/** Speaks `ll` from now on (English for a language without a catalogue). */
export function useLanguage(ll: string): void {
  current = CATALOGUES[ll] ?? {};
}

// The catalogue's translation of a msgid, or the msgid itself (English, or a text not translated yet).
function _(msgid: string): string {
  return current[msgid] || msgid;
}
function C_(context: string, msgid: string): string {
  return current[`${context}\u0004${msgid}`] || msgid;
}

/** Fills printf's %s and %d, and %1$s, %2$s where a translation changes their order. */
export function format(fmt: string, ...args: (string | number)[]): string {
  let next = 0;
  return fmt.replace(/%(?:(\d+)\$)?([sd%])/g, (_m, n: string | undefined, kind: string) => {
    if (kind === "%") return "%";
    const value = args[n ? Number(n) - 1 : next++];
    return value === undefined ? "" : String(value);
  });
}

// Each entry is read when the page shows it, so that a language chosen at start takes effect everywhere.
export const TEXTS = {
  get title() { return "Quindora"; },
  get joinHeading() { return _("Sit down at a table"); },
  get codeLabel() { return _("Table code"); },
  get nameLabel() { return _("Your name"); },
  get seatLabel() { return _("Seat"); },
  get anySeat() { return _("Any free seat"); },
  seatN: (n: number) => format(_("Seat %d"), n),
  get join() { return _("Join"); },
  get connecting() { return _("Connecting..."); },
  // The lobby: as the game window writes it.
  table: (code: string) => format(_("Table %s"), code),
  lobbySeat: (n: number, label: string, own: boolean) =>
    own ? format(_("Seat %d: %s - you"), n, label) : format(_("Seat %d: %s"), n, label),
  get lobbyWait() { return _("Waiting for the table to start"); },
  get startNow() { return _("Start now"); },
  get player() { return _("player"); },
  get computer() { return _("computer"); },
  away: (name: string) => format(_("(%s)"), name),
  // The guides' status line.
  get yourTurn() { return _("Your turn"); },
  chooseCards: (sum: number, value: number) => format(_("Choose cards: %d of %d"), sum, value),
  moreThan: (sum: number, value: number) => format(_("%d is more than %d"), sum, value),
  singleMustGo: (rank: string) => format(_("Single %s must be taken"), rank),
  get putBack() { return _("Tap a chosen card to put it back"); },
  get paused() { return _("PAUSED"); },
  pausedBy: (name: string) => format(_("Paused by %s"), name),
  get watching() { return _("You watch this hand and sit down at the next deal"); },
  get connectionLost() { return _("Connection lost; trying again..."); },
  get backAtTable() { return _("Back at the table"); },
  get we() { return C_("match score", "WE"); },
  get they() { return C_("match score", "THEY"); },
  // Notices, by their code.
  notice: (code: number, name: string, other: string): string => {
    switch (code) {
      case 1:
        return format(_("%s left; the computer plays their seat"), name);
      case 2:
        return format(_("%s is back at the table"), name);
      case 3:
        return format(_("%1$s takes %2$s's seat"), name, other);
      case 4:
        return format(_("%s sits down at the table"), name);
      case 5:
        return format(_("Waiting for %s..."), name);
      case 6:
        return format(_("Time is up: the computer played for %s"), name);
      case 7:
        return format(_("%s watches and sits down at the next deal"), name);
      default:
        return "";
    }
  },
  // The score page, as the game writes it: each side's name where its column of numbers starts.
  get scoreHead() { return "  " + C_("score sheet", "We") + "  )    " + C_("score sheet", "They") + "   "; },
  get scoreCards() { return _("Cards:"); },
  get scoreCoins() { return _("Coins:"); },
  get scoreSeven() { return _("7coin:"); },
  get scorePrime() { return _("Prime:"); },
  get scoreSweeps() { return _("Velmo:"); },
  get weWon() { return _("We Won!"); },
  get weLost() { return _("We lost!"); },
  get nextHand() { return _("Tap or press Enter for the next hand"); },
  get waitingForOthers() { return _("Waiting for the others"); },
  get matchOver() { return _("The match is over"); },
  // Buttons.
  get pause() { return _("Pause"); },
  get resume() { return _("Resume"); },
  get leave() { return _("Leave"); },
  get soundOn() { return _("Sound on"); },
  get soundOff() { return _("Sound off"); },
  get leftTable() { return _("You left the table"); },
  get joinAgain() { return _("Sit down again"); },
  // Refusals, by reason: what the page says when the table turns it away.
  refused: (reason: number, text: string): string => {
    switch (reason) {
      case 1:
        return _("Wrong table code");
      case 2:
        return _("This table speaks another version of the game");
      case 3:
        return _("The table is full");
      case 4:
        return _("That seat is taken");
      case 6:
        return _("Too many connections from this address");
      default:
        return text || _("The table refused");
    }
  },
  tableEnded: (reason: number): string =>
    reason === 2
      ? _("The table played the matches it was set up for")
      : reason === 3
        ? _("The player who held the table closed it")
        : _("The table was stopped"),
  get cannotConnect() { return _("Cannot reach the table"); },
  get badCode() { return _("A table code is 1 to 16 letters and digits"); },
};

/** Pads a number on the left to `width`, as the score page writes its columns. */
export function pad(width: number, value: number): string {
  return String(value).padStart(width, " ");
}
