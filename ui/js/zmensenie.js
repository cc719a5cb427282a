// A page bitmap shown smaller than one screen pixel per printer dot. Engines sample a stretched
// image too sparsely when they shrink it (WebKitGTK drops one-dot strokes), so the previews
// shrink the dots themselves: each screen pixel is the mean of the dots it covers, so every dot
// counts and a thin stroke stays as grey. Pure: no DOM.

/**
 * Grey levels of a w × h dot bitmap (rows of (w + 7) >> 3 bytes, the first dot in the high bit,
 * a set bit black) shrunk to dw × dh pixels, dw ≤ w and dh ≤ h: row by row, each the mean of the
 * dots the pixel covers weighted by the part of each dot inside it, 0 black to 255 white.
 * Any ink in a pixel makes it darker than white (the level is rounded down), so no dot vanishes;
 * only a fully inked pixel is black.
 * `pamat` (an object, optional) keeps the work buffers for the next call of the same sizes.
 */
export function priemerBodov(bity, w, h, dw, dh, pamat = {}) {
  if (!(dw >= 1 && dh >= 1 && dw <= w && dh <= h) || !Number.isInteger(dw) || !Number.isInteger(dh)) {
    throw new RangeError(`priemerBodov: ${w} × ${h} cannot shrink to ${dw} × ${dh}`);
  }
  // In units where a dot is dw wide and dh high, a pixel is w wide and h high: every overlap is
  // a whole number, so the means are exact.
  if (pamat.w !== w || pamat.h !== h || pamat.dw !== dw || pamat.dh !== dh) {
    Object.assign(pamat, { w, h, dw, dh, ...tabulky(w, dw), ...tabulky(h, dh, 'Y'), sucet: new (w * h < 2 ** 31 ? Int32Array : Float64Array)(dw * (dh + 1)), riadok: new Int32Array(dw + 1), sede: new Uint8Array(dw * dh) });
  }
  const { X, vahaX, Y, vahaY, sucet, riadok, sede } = pamat;
  sucet.fill(0);
  const s = (w + 7) >> 3;
  for (let y = 0; y < h; y++) {
    // This row's ink per pixel column; a dot lies in at most two columns.
    let od = dw;
    let po = -1;
    const z = y * s;
    for (let j = 0; j < s; j++) {
      let b = bity[z + j];
      if (!b) continue;
      const x0 = j << 3;
      for (let k = 0; b; k++, b = (b << 1) & 0xff) {
        if (!(b & 0x80)) continue;
        const x = x0 + k;
        if (x >= w) break;
        const c = X[x];
        riadok[c] += vahaX[x];
        riadok[c + 1] += dw - vahaX[x];
        if (c < od) od = c;
        po = c + 1;
      }
    }
    if (po < 0) continue;
    if (po >= dw) po = dw - 1;
    // The row's ink into the one or two pixel rows it lies in.
    const r = Y[y] * dw;
    const v0 = vahaY[y];
    const v1 = dh - v0;
    for (let c = od; c <= po; c++) {
      const a = riadok[c];
      if (!a) continue;
      riadok[c] = 0;
      sucet[r + c] += a * v0;
      if (v1) sucet[r + dw + c] += a * v1;
    }
    riadok[dw] = 0;
  }
  const plocha = w * h;
  for (let i = 0, n = dw * dh; i < n; i++) {
    const a = sucet[i];
    sede[i] = a === 0 ? 255 : a >= plocha ? 0 : Math.floor(((plocha - a) * 255) / plocha);
  }
  return sede;
}

// For each dot along one axis: the pixel it starts in and how much of it lies in that pixel
// (the rest lies in the next one).
function tabulky(n, dn, os = 'X') {
  const prvy = new Int32Array(n);
  const vaha = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    const zaciatok = i * dn;
    const p = Math.floor(zaciatok / n);
    prvy[i] = p;
    vaha[i] = Math.min(zaciatok + dn, (p + 1) * n) - zaciatok;
  }
  return { [os]: prvy, [`vaha${os}`]: vaha };
}
