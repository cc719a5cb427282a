// DPL (Datamax-O'Neil, Honeywell): declared and offered, not ready yet.
// Sending and export check `hotovy` first, so `vytvor` is never reached.

export const DPL = Object.freeze({
  id: 'dpl',
  nazov: 'DPL',
  pre: "Datamax-O'Neil · Honeywell",
  hotovy: false,
  vytvor() {
    throw new Error('DPL príde vo v2');
  },
});
