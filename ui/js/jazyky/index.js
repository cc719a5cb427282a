// Printer-language modules. Everything reaches a language through this list
// and `jazyk`; a new language is one more module and one more entry here.
// The list's order is the order in which the settings offer the languages.

import { ZPL } from './zpl.js';
import { DPL } from './dpl.js';
import { TSPL } from './tspl.js';

export const JAZYKY = Object.freeze([ZPL, DPL, TSPL]);

/** The module of a profile's `jazyk`, or null ("ovladac" is the driver, never a module). */
export function jazyk(id) {
  return JAZYKY.find((j) => j.id === id) ?? null;
}
