// TSPL (TSC, Xprinter): declared and offered, not ready yet.
// Sending and export check `hotovy` first, so `vytvor` is never reached.

export const TSPL = Object.freeze({
  id: 'tspl',
  nazov: 'TSPL',
  pre: 'TSC · Xprinter',
  hotovy: false,
  vytvor() {
    throw new Error('TSPL príde vo v2');
  },
});
