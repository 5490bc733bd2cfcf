// The module build.mjs makes from po/*.po: for each language, msgid (or context, U+0004, msgid) to its
// translation, for the texts of texts.ts only.
declare module "quindora:catalogues" {
  export const CATALOGUES: Record<string, Record<string, string>>;
  // The keys texts.ts asks for, in its order.
  export const KEYS: string[];
}
