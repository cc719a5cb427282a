// A fake host for page tests: the page's command object as the window injects it, answering with
// the real host's shapes and rejecting with plain texts. Installed before the page loads, so the
// bridge takes it for the application window. `odpovede` maps a command to a value, or to
// { chyba: "text" } for a rejection, or to { ciselne: [...] } to answer successive calls in turn;
// every call is recorded in window.__volania as [command, args].
export async function nainstalujHostitela(page, odpovede = {}) {
  await page.addInitScript((odp) => {
    const subory = new Map();
    window.__volania = [];
    window.__subory = subory;
    const predvolene = {
      data_cesta: '/home/test/.local/share/Tabrino',
      tlaciarne: { zoznam: ['Zebra ZD421', 'Kancelaria'], predvolena: 'Kancelaria' },
      tlaciaren_info: { dpiX: 203, dpiY: 203, sirkaMm: 104, vyskaMm: 60 },
      aktualizacia_instalovana: false,
    };
    const vlastne = (a) => `${a.druh}/${a.meno}`;
    const pocty = new Map();
    window.__DRUMVESTA__ = {
      invoke(prikaz, args = {}) {
        window.__volania.push([prikaz, JSON.parse(JSON.stringify(args))]);
        if (Object.hasOwn(odp, prikaz)) {
          let o = odp[prikaz];
          if (o && Array.isArray(o.ciselne)) {
            const i = pocty.get(prikaz) ?? 0;
            pocty.set(prikaz, i + 1);
            o = o.ciselne[Math.min(i, o.ciselne.length - 1)];
          }
          if (o && typeof o === 'object' && typeof o.chyba === 'string') return Promise.reject(o.chyba);
          return Promise.resolve(o);
        }
        switch (prikaz) {
          case 'uloz': subory.set(vlastne(args), args.obsah); return Promise.resolve(null);
          case 'nacitaj': return Promise.resolve(subory.has(vlastne(args)) ? subory.get(vlastne(args)) : null);
          case 'zoznam': return Promise.resolve([...subory.keys()].filter((k) => k.startsWith(args.druh + '/')).map((k) => k.slice(args.druh.length + 1)).sort());
          case 'zmaz': subory.delete(vlastne(args)); return Promise.resolve(null);
          default:
            if (Object.hasOwn(predvolene, prikaz)) return Promise.resolve(predvolene[prikaz]);
            return Promise.reject(`Command ${prikaz} not found`);
        }
      },
    };
  }, odpovede);
}

/** The commands the page sent so far, by name. */
export async function volania(page, prikaz) {
  return (await page.evaluate(() => window.__volania)).filter(([p]) => p === prikaz);
}
