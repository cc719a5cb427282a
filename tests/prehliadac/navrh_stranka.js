// What the design view's page tests share: the seeded templates, elements and profile, the page
// opened on them in the test file's kept page, and the waits for its frames and saves.
export const PNG_1x1 = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
export const PROFIL = { id: 'tl-1', nazov: 'Skúšobná', dpi: 203, maxSirka: 104 };

export const sablona = (polia = {}) => ({
  id: 's-a', nazov: 'Alfa', sirka: 100, vyska: 50, stlpce: 1, medzeraX: 2, medzeraY: 3, prvky: [], ukazka: {}, ...polia,
});
export const text = (polia = {}) => ({
  id: 'p-t', x: 3, y: 3, pismo: 'Arial', velkost: 10, tucne: false, kurziva: false, zarovnanie: 'vlavo', riadkovanie: 1.15,
  zmestit: true, w: 40, typ: 'text', text: 'Ahoj', ...polia,
});
export const kod = (polia = {}) => ({ id: 'p-k', x: 3, y: 3, typ: 'kod', kod: 'ean13', hodnota: '858000000001', w: 37, h: 20, textPod: true, velkostTextu: 8, ...polia });

// The fake host's part here: a refused `zmaz`, with the file left in place or gone all the same.
const hostitel = ({ zmazChyba, zostane }) => ({
  cesta: '/tmp/data',
  udaje: { zmazChyba, zostane },
  obsluha: (prikaz, a, h) => {
    if (prikaz !== 'zmaz' || !h.udaje.zmazChyba) return undefined;
    if (!h.udaje.zostane) h.subory.delete(`${a.druh}/${a.meno}`);
    return Promise.reject(h.udaje.zmazChyba);
  },
});

/**
 * A new page of the application in the test file's browser `b` (prehliadacSuboru), seeded before
 * it loads. `host` replaces the demonstration store with a fake host: { zmazChyba (the rejection
 * text of `zmaz`), zostane (the file stays then) }. `hodiny`: the page's timers and frames stand
 * once it is ready (after its first second), and move only with page.clock (`snimok` moves it by
 * two frames).
 */
export async function stranka(b, { sablony = [sablona()], nast = {}, host = null, sirka = 1380, vyska = 880, hodiny = false } = {}) {
  const data = {
    '/nastavenia.json': JSON.stringify({ jazyk: 'sk', profily: [PROFIL], aktivnyProfil: 'tl-1', poslednaSablona: sablony[0]?.id ?? null, ...nast }),
  };
  for (const s of sablony) data[`sablony/${s.id}.json`] = JSON.stringify(s);
  // The file's kept page, its storage and init scripts left behind by the previous test cleared.
  const { page, chyby } = await b.znova({
    ...(host ? { host: { subory: data, ...hostitel(host) } } : { ukazka: data }),
    kontext: { viewport: { width: sirka, height: vyska } },
    hodiny,
  });
  page.setDefaultTimeout(30_000);
  await page.evaluate(async () => {
    window.N = await import('/js/pohlad_navrh.js');
    window.P = await import('/js/panel.js');
    window.R = await import('/js/render.js');
    window.O = await import('/js/obrazky.js');
    window.U = await import('/js/ukladanie.js');
    window.snimok = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  });
  if (hodiny) stojace.add(page);
  else stojace.delete(page);
  await snimok(page);
  return { page, chyby };
}

// Pages whose clock stands: their frames come only as the test moves the clock.
const stojace = new WeakSet();
export const snimok = (page) => (stojace.has(page) ? page.clock.runFor(32) : page.evaluate(() => window.snimok()));
// Waits (bounded) until the stored template's first element has moved to x: saves are debounced.
export const ulozeneX = (page, x, id = 's-a') =>
  page.waitForFunction(
    ([x, id]) => JSON.parse(localStorage.getItem(`tabrino-skuska:sablony/${id}.json`) ?? 'null')?.prvky?.[0]?.x === x,
    [x, id],
    { timeout: 30_000 },
  );
export const ulozene = (page, id = 's-a') => page.evaluate((id) => JSON.parse(localStorage.getItem(`tabrino-skuska:sablony/${id}.json`)), id);

export async function zoom(page, z) {
  await page.evaluate((z) => {
    __S.zoom = z;
    N.obnovNahlad();
  }, z);
  await snimok(page);
}

export async function box(page, i = 0) {
  return page.locator('.boxy .box').nth(i).boundingBox();
}
