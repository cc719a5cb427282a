// Page bitmaps for the tests: rows of ceil(w / 8) bytes, the leftmost dot in
// a byte's high bit.

/** A page of random dots (xorshift from `semienko`); the padding bits of every row 0 unless `smetiVPadovani`. */
export function nahodnaStrana(w, h, semienko, smetiVPadovani = false) {
  let r = semienko >>> 0 || 1;
  const s = (w + 7) >> 3;
  const bity = new Uint8Array(s * h);
  for (let i = 0; i < bity.length; i++) {
    r ^= r << 13;
    r ^= r >>> 17;
    r ^= r << 5;
    bity[i] = r & 0xff;
  }
  if (!smetiVPadovani && w & 7) for (let y = 0; y < h; y++) bity[y * s + s - 1] &= (0xff << (8 - (w & 7))) & 0xff;
  return bity;
}
