// The whole page (index.html with its start-up) in headless Chromium, in a fresh browser context
// per start or in one kept for the file's later starts: either in demonstration mode with local
// storage seeded, or with a fake host that answers the page's commands as the window's host does
// (null for a missing file, sorted listings, rejections with plain texts, "Command X not found"
// for an unknown name) and records every call; exports keep the host's rules: a taken name gets
// " (2)", " (3)"… before its extension, and a large export comes in parts that must join in
// order. This is the one fake host of the page tests.
import { readFileSync } from 'node:fs';
import { before, after } from 'node:test';
import { otvor } from './prehliadac.js';

/** The program's version as its configuration names it: the one the page must show. */
export const VERZIA = JSON.parse(readFileSync(new URL('../../src/konfiguracia.json', import.meta.url), 'utf8')).identita.verzia;

// Runs in the page before any of its scripts. `cfg`: subory ({ "druh/meno": text }), zamietni
// ({ "prikaz" or "prikaz:druh/meno": text }, changeable later through __host.zamietni), odpovede
// ({ prikaz: value, or { chyba: text } for a rejection, or { ciselne: [...] } answering successive
// calls in turn, the last one again after the end }), rucne (commands whose answers the test
// gives itself through __host.cakajuce[prikaz]), tlaciarne, info, cesta, udaje (anything the
// test's own handler reads as __host.udaje). A handler in __host.obsluha(prikaz, args, host) is
// asked before the standard answers; undefined from it leaves the command to them. In that order:
// zamietni, odpovede, rucne, obsluha, the standard answers.
function falosnyHostitel(cfg) {
  const subory = new Map(Object.entries(cfg.subory ?? {}));
  const host = {
    subory, volania: [], cakajuce: {}, zamietni: { ...(cfg.zamietni ?? {}) }, rucne: cfg.rucne ?? [],
    odpovede: cfg.odpovede ?? {}, udaje: cfg.udaje ?? null, stav: {}, obsluha: null,
  };
  window.__host = host;
  const pocty = new Map();
  const kluc = (a) => `${a.druh}/${a.meno}`;
  // Exports by file name, as binary strings; parts of unfinished ones by temporary name.
  const exporty = (host.exporty = new Map());
  const docasne = new Map();
  let docasnych = 0;
  const cestaExportu = (meno) => `${cfg.cesta ?? '/home/skuska/.local/share/drumvesta'}/export/${meno}`;
  const volneMeno = (meno) => {
    const bodka = meno.lastIndexOf('.');
    const [kmen, pripona] = bodka > 0 ? [meno.slice(0, bodka), meno.slice(bodka)] : [meno, ''];
    let m = meno;
    for (let n = 2; exporty.has(m); n++) m = `${kmen} (${n})${pripona}`;
    return m;
  };
  const ulozExport = (meno, data) => {
    const m = volneMeno(meno);
    exporty.set(m, data);
    return cestaExportu(m);
  };
  const docasny = (subor) => {
    if (!docasne.has(subor)) throw 'No such file or directory (os error 2)';
    return docasne.get(subor);
  };
  const standardne = {
    data_cesta: () => cfg.cesta ?? '/home/skuska/.local/share/drumvesta',
    nacitaj: (a) => (subory.has(kluc(a)) ? subory.get(kluc(a)) : null),
    uloz: (a) => {
      subory.set(kluc(a), a.obsah);
      return null;
    },
    zmaz: (a) => {
      subory.delete(kluc(a));
      return null;
    },
    zoznam: (a) =>
      [...subory.keys()]
        .filter((k) => k.startsWith(`${a.druh}/`))
        .map((k) => k.slice(a.druh.length + 1))
        .filter((n) => n.endsWith('.json') && !n.startsWith('.'))
        .sort(),
    // The settings file copied under the first free name; null without one.
    odloz_nastavenia: () => {
      if (!subory.has('/nastavenia.json')) return null;
      let n = 1;
      const meno = () => (n === 1 ? 'nastavenia.poskodene.json' : `nastavenia.poskodene (${n}).json`);
      while (subory.has(`/${meno()}`)) n++;
      subory.set(`/${meno()}`, subory.get('/nastavenia.json'));
      return meno();
    },
    tlaciarne: () => structuredClone(cfg.tlaciarne ?? { zoznam: [], predvolena: null }),
    tlaciaren_info: () => structuredClone(cfg.info ?? { dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 }),
    otvor_priecinok: () => null,
    // A batch as the host follows it: every print request of the batch it took stands held in
    // the spooler; one it rejected made no job.
    tlac_davka: (a) => ({
      zastavena: null,
      ulohy: host.volania
        .filter((v) => (v.prikaz === 'tlac_obrazy' || v.prikaz === 'tlac_surovo') && v.args.davka === a.davka && !odmietnute.has(v))
        .map((v) => ({ poradie: v.args.poradie, stav: 'caka' })),
    }),
    uloz_export: (a) => ulozExport(a.meno, atob(a.dataB64)),
    export_zacni: (a) => {
      docasnych += 1;
      const subor = `.${a.meno}.${docasnych.toString(16).padStart(16, '0')}.tmp`;
      docasne.set(subor, { meno: a.meno, casti: [], dlzka: 0 });
      return subor;
    },
    export_pridaj: (a) => {
      const d = docasny(a.subor);
      if (a.od !== d.dlzka) throw `Export je neúplný: súbor má ${d.dlzka} bajtov, očakávaných ${a.od}`;
      const cast = atob(a.dataB64);
      d.casti.push(cast);
      d.dlzka += cast.length;
      return d.dlzka;
    },
    export_dokonci: (a) => {
      const d = docasny(a.subor);
      docasne.delete(a.subor);
      if (a.dlzka !== d.dlzka) throw `Export je neúplný: súbor má ${d.dlzka} bajtov, očakávaných ${a.dlzka}`;
      return ulozExport(d.meno, d.casti.join(''));
    },
    export_zrus: (a) => {
      docasne.delete(a.subor);
      return null;
    },
  };
  // A fixed answer, the next of a sequence, or a rejection.
  const pevna = (prikaz) => {
    let o = host.odpovede[prikaz];
    if (o && Array.isArray(o.ciselne)) {
      const i = pocty.get(prikaz) ?? 0;
      pocty.set(prikaz, i + 1);
      o = o.ciselne[Math.min(i, o.ciselne.length - 1)];
    }
    return o && typeof o === 'object' && typeof o.chyba === 'string' ? Promise.reject(o.chyba) : Promise.resolve(o);
  };
  // The calls answered with a rejection.
  const odmietnute = new WeakSet();
  const odpovedz = (prikaz, args) => {
    const plny = args && 'meno' in args ? `${prikaz}:${args.druh}/${args.meno}` : prikaz;
    for (const k of [plny, prikaz]) if (Object.hasOwn(host.zamietni, k)) return Promise.reject(host.zamietni[k]);
    if (Object.hasOwn(host.odpovede, prikaz)) return pevna(prikaz);
    if (host.rucne.includes(prikaz)) {
      return new Promise((ok, zle) => (host.cakajuce[prikaz] ??= []).push({ ok, zle, args }));
    }
    const vlastna = host.obsluha?.(prikaz, args ?? {}, host);
    if (vlastna !== undefined) return Promise.resolve(vlastna);
    const f = standardne[prikaz];
    if (!f) return Promise.reject(`Command ${prikaz} not found`);
    try {
      return Promise.resolve(f(args));
    } catch (e) {
      return Promise.reject(e);
    }
  };
  window.__DRUMVESTA__ = {
    invoke(prikaz, args) {
      const volanie = { prikaz, args: structuredClone(args ?? {}), cas: Date.now() };
      host.volania.push(volanie);
      return odpovedz(prikaz, args).catch((e) => {
        odmietnute.add(volanie);
        throw e;
      });
    },
  };
}

/**
 * Runs in the page before any of its scripts (start() and znova() add it to every page): every
 * notice it shows, { druh, text } as shown, in window.__oznamy in order, and its element in
 * window.__oznamyPrvky. A notice leaves after its time, which a slow machine may pass before the
 * test reads the screen; the log keeps those that left.
 */
export function zapisujOznamy() {
  const zaznam = (window.__oznamy = []);
  const prvky = (window.__oznamyPrvky = []);
  const zapis = new MutationObserver((zmeny) => {
    for (const z of zmeny) {
      for (const n of z.addedNodes) {
        zaznam.push({ druh: n.classList[1], text: n.querySelector('span').textContent });
        prvky.push(n);
      }
    }
  });
  // The notices' container is in the page's markup, parsed before any of its scripts runs.
  const hladaj = new MutationObserver(() => {
    const toasty = document.getElementById('toasty');
    if (!toasty) return;
    hladaj.disconnect();
    zapis.observe(toasty, { childList: true });
  });
  hladaj.observe(document, { childList: true, subtree: true });
}

/** One browser for a test file; `start()` opens the page afresh in a new context, `znova()` in a kept one. */
export async function prehliadacAplikacie() {
  const o = await otvor();
  const prehliadac = o.page.context().browser();
  const otvorene = [];
  const novyKontext = async (kontext) => {
    const k = await prehliadac.newContext({
      locale: 'sk-SK',
      timezoneId: 'Europe/Bratislava',
      viewport: { width: 1380, height: 880 },
      ...kontext,
    });
    otvorene.push(k);
    return k;
  };
  // What the page gets before its scripts run; answers the init scripts, to be removed later.
  const skriptyStranky = async (page, { host, ukazka, skripty }) => {
    const pridane = [await page.addInitScript(zapisujOznamy)];
    if (host) {
      const { obsluha, ...cfg } = host;
      pridane.push(await page.addInitScript(falosnyHostitel, cfg));
      if (obsluha) pridane.push(await page.addInitScript(`window.__host.obsluha = (${obsluha});`));
    }
    for (const skript of skripty) pridane.push(await page.addInitScript(skript));
    if (ukazka) {
      pridane.push(await page.addInitScript((z) => {
        if (sessionStorage.getItem('naplnene')) return;
        sessionStorage.setItem('naplnene', '1');
        for (const [n, text] of Object.entries(z)) localStorage.setItem(`tabrino-skuska:${n}`, text);
      }, ukazka));
    }
    return pridane;
  };
  const nacitaj = async (page, { hodiny, pripravene }) => {
    const chyby = [];
    page.on('pageerror', (e) => chyby.push(String(e)));
    await page.goto(`${o.url}/index.html`);
    if (pripravene) await page.waitForSelector('body[data-pripravene="1"]', { state: 'attached' });
    // Installed timers still follow the wall clock; from here on only the test moves them.
    if (hodiny === true) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    return chyby;
  };
  // Kept pages by what a page cannot change once made: the context's options, installed timers.
  const drzane = new Map();
  return {
    url: o.url,
    /**
     * Options: host (fake host config, and in host.obsluha the test's handler, a function taking
     * (prikaz, args, host) that closes over nothing; without host demonstration mode), ukazka
     * ({ "druh/meno": text } seeded into local storage), kontext (locale, viewport, reducedMotion),
     * hodiny (install fake timers before the page loads: true pauses them once the page is ready,
     * 'bezia' leaves them following the wall clock, 'stoji' pauses them before it loads, so the
     * page's own timers start at one known instant and only the test moves them), pripravene (wait for data-pripravene, default
     * true), skripty (functions run in the page before its scripts). Every page logs the notices
     * it shows (zaznamOznamov). Answers { page, chyby, kontext }.
     */
    async start({ host = null, ukazka = null, kontext = {}, hodiny = false, pripravene = true, skripty = [] } = {}) {
      const k = await novyKontext(kontext);
      const page = await k.newPage();
      page.setDefaultTimeout(30_000);
      if (hodiny) await page.clock.install();
      if (hodiny === 'stoji') await page.clock.pauseAt(Date.now() + 1000);
      await skriptyStranky(page, { host, ukazka, skripty });
      const chyby = await nacitaj(page, { hodiny, pripravene });
      return { page, chyby, kontext: k };
    },
    /**
     * The page's start-up as `start()` runs it, with the same options and answer, in a page kept
     * from an earlier call of this file (a new one when there is none or it was closed): what the
     * previous test left there is removed first (storage, its init scripts and listeners, viewport,
     * motion, timers put back on the wall clock), so only the browser's own process and caches
     * are shared. For tests whose subject is not the browser context; the previous page of the
     * same options is navigated away, so a test holds one such page at a time.
     */
    async znova({ host = null, ukazka = null, kontext = {}, hodiny = false, pripravene = true, skripty = [] } = {}) {
      const { viewport = { width: 1380, height: 880 }, reducedMotion = null, ...vlastnosti } = kontext;
      const kluc = JSON.stringify({ vlastnosti, hodiny: Boolean(hodiny) });
      let d = drzane.get(kluc);
      if (!d || d.page.isClosed()) {
        const k = await novyKontext(vlastnosti);
        d = { page: await k.newPage(), skripty: [] };
        if (hodiny) await d.page.clock.install();
        drzane.set(kluc, d);
        if (hodiny === 'stoji') await d.page.clock.pauseAt(Date.now() + 1000);
      } else {
        for (const s of d.skripty.splice(0)) await s.dispose();
        for (const u of ['pageerror', 'request', 'response', 'requestfinished', 'requestfailed', 'console', 'dialog']) {
          d.page.removeAllListeners(u);
        }
        // An empty page of the origin first: the previous one's timers and unload work end
        // before its storage is cleared.
        await d.page.goto(`${o.url}/__testy/prazdna.html`);
        await d.page.evaluate(() => {
          localStorage.clear();
          sessionStorage.clear();
        });
        // The timers back on the wall clock, as freshly installed ones are.
        if (hodiny) {
          await d.page.clock.setSystemTime(Date.now());
          if (hodiny === 'stoji') await d.page.clock.pauseAt(Date.now() + 1000);
          else await d.page.clock.resume();
        }
      }
      const { page } = d;
      page.setDefaultTimeout(30_000);
      await page.setViewportSize(viewport);
      await page.emulateMedia({ reducedMotion });
      d.skripty = await skriptyStranky(page, { host, ukazka, skripty });
      const chyby = await nacitaj(page, { hodiny, pripravene });
      return { page, chyby, kontext: page.context() };
    },
    zatvor: async () => {
      for (const k of otvorene) await k.close().catch(() => {});
      await o.zatvor();
    },
  };
}

/**
 * The test file's browser, started before its tests and closed after them: its start(), znova()
 * and url serve from the first test on.
 */
export function prehliadacSuboru() {
  let b;
  before(async () => {
    b = await prehliadacAplikacie();
  });
  after(async () => {
    await b?.zatvor();
  });
  return {
    start: (volby) => b.start(volby),
    znova: (volby) => b.znova(volby),
    get url() {
      return b.url;
    },
  };
}

/** The calls the fake host has seen, optionally of one command only. */
export function volania(page, prikaz) {
  return page.evaluate((p) => window.__host.volania.filter((v) => !p || v.prikaz === p), prikaz);
}

/** The `uloz` calls of one file ("druh/meno"). */
export async function zapisy(page, subor) {
  return (await volania(page, 'uloz')).filter((v) => `${v.args.druh}/${v.args.meno}` === subor);
}

/**
 * Answers the open question "yes" as a user does: Tab from "No", where its focus starts, then
 * Enter; only once the question shows, so the keys never land elsewhere.
 */
export async function odpovedzAno(page) {
  await page.waitForSelector('.zavoj .dialog');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
}

/**
 * The notices the page has shown since it loaded, { druh, text } in order, from the `od`-th on:
 * also those that have left the screen since.
 */
export function zaznamOznamov(page, od = 0) {
  return page.evaluate((od) => window.__oznamy.slice(od), od);
}

/** Waits until the page has shown `n` notices since it loaded. */
export function cakajNaOznamy(page, n) {
  return page.waitForFunction((n) => window.__oznamy.length >= n, n);
}

/** Texts of the notices on screen, with their kinds. */
export function oznamy(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('#toasty .toast')].map((e) => ({ druh: e.classList[1], text: e.querySelector('span').textContent })),
  );
}

/** A template record as the page stores it, small enough for fixtures. */
export function sablona(id, nazov, prvky = [{ id: `${id}-p1`, typ: 'text', x: 1, y: 1, w: 20, text: 'A' }]) {
  return { id, nazov, sirka: 50, vyska: 30, stlpce: 1, medzeraX: 2, medzeraY: 3, prvky };
}

// A started page with two small templates and the settings naming the first as last used.
export const DVE_SABLONY = () => ({
  subory: {
    '/nastavenia.json': JSON.stringify({ jazyk: 'sk', poslednaSablona: 's-a' }),
    'sablony/s-a.json': JSON.stringify(sablona('s-a', 'Alfa')),
    'sablony/s-b.json': JSON.stringify(sablona('s-b', 'Beta')),
  },
});
