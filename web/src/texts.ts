// Every text the page shows, in one table, so that a translation replaces this module alone. The wording is
// the game window's own wherever the window says the same thing.

export const TEXTS = {
  title: "Quindora",
  joinHeading: "Sit down at a table",
  codeLabel: "Table code",
  nameLabel: "Your name",
  seatLabel: "Seat",
  anySeat: "Any free seat",
  seatN: (n: number) => `Seat ${n}`,
  join: "Join",
  connecting: "Connecting...",
  // The lobby: as the game window writes it.
  table: (code: string) => `Table ${code}`,
  lobbySeat: (n: number, label: string, own: boolean) => `Seat ${n}: ${label}${own ? " - you" : ""}`,
  lobbyWait: "Waiting for the table to start",
  startNow: "Start now",
  player: "player",
  computer: "computer",
  // The guides' status line.
  yourTurn: "Your turn",
  chooseCards: (sum: number, value: number) => `Choose cards: ${sum} of ${value}`,
  moreThan: (sum: number, value: number) => `${sum} is more than ${value}`,
  singleMustGo: (rank: string) => `Single ${rank} must be taken`,
  putBack: "Tap a chosen card to put it back",
  paused: "PAUSED",
  pausedBy: (name: string) => `Paused by ${name}`,
  watching: "You watch this hand and sit down at the next deal",
  connectionLost: "Connection lost; trying again...",
  backAtTable: "Back at the table",
  we: "WE",
  they: "THEY",
  // Notices, by their code.
  notice: (code: number, name: string, other: string): string => {
    switch (code) {
      case 1:
        return `${name} left; the computer plays their seat`;
      case 2:
        return `${name} is back at the table`;
      case 3:
        return `${name} takes ${other}'s seat`;
      case 4:
        return `${name} sits down at the table`;
      case 5:
        return `Waiting for ${name}...`;
      case 6:
        return `Time is up: the computer played for ${name}`;
      case 7:
        return `${name} watches and sits down at the next deal`;
      default:
        return "";
    }
  },
  // The score page, as the game writes it.
  scoreHead: "  We  )    They   ",
  scoreCards: "Cards:",
  scoreCoins: "Coins:",
  scoreSeven: "7coin:",
  scorePrime: "Prime:",
  scoreSweeps: "Velmo:",
  weWon: "We Won!",
  weLost: "We lost!",
  nextHand: "Tap or press Enter for the next hand",
  waitingForOthers: "Waiting for the others",
  matchOver: "The match is over",
  // Buttons.
  pause: "Pause",
  resume: "Resume",
  leave: "Leave",
  soundOn: "Sound on",
  soundOff: "Sound off",
  leftTable: "You left the table",
  joinAgain: "Sit down again",
  // Refusals, by reason: what the page says when the table turns it away.
  refused: (reason: number, text: string): string => {
    switch (reason) {
      case 1:
        return "Wrong table code";
      case 2:
        return "This table speaks another version of the game";
      case 3:
        return "The table is full";
      case 4:
        return "That seat is taken";
      case 6:
        return "Too many connections from this address";
      default:
        return text || "The table refused";
    }
  },
  tableEnded: (reason: number): string =>
    reason === 2
      ? "The table played the matches it was set up for"
      : reason === 3
        ? "The player who held the table closed it"
        : "The table was stopped",
  cannotConnect: "Cannot reach the table",
  badCode: "A table code is 1 to 16 letters and digits",
} as const;

/** Pads a number on the left to `width`, as the score page writes its columns. */
export function pad(width: number, value: number): string {
  return String(value).padStart(width, " ");
}
