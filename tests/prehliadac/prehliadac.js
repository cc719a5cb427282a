// Browser harness: a static server on loopback serving the page files (ui/)
// and the test pages (tests/prehliadac/strany/ under /__testy/), and Debian's
// headless Chromium driven through playwright-core, in the bridge's
// demonstration mode, with a fixed locale and time zone. Used by the browser
// tests and by the benchmarks; every start has a matching stop.
import http from 'node:http';
import fs from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import { execFile } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const TU = path.dirname(fileURLToPath(import.meta.url));
const KOREN = path.resolve(TU, '../..');
const KORENE = [
  { predpona: '/__testy/', priecinok: path.join(TU, 'strany') },
  { predpona: '/', priecinok: path.join(KOREN, 'ui') },
];

// The page files get the content security policy the window serves them with (its scheme stands
// for this server's origin), so a view that would break under it breaks here too.
const POLITIKA = (() => {
  const hlavicka = readFileSync(path.join(KOREN, 'src/lib/most_hostitela.h'), 'utf8');
  const text = hlavicka.match(/POLITIKA_OBSAHU =\s*((?:"[^"]*"\s*)+);/)[1];
  return [...text.matchAll(/"([^"]*)"/g)].map((m) => m[1]).join('').replaceAll('drumvesta:', "'self'");
})();

const TYPY = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

// The tests' browser: Debian's headless shell of Chromium (package chromium-headless-shell), the
// same Chromium build and Blink without the desktop browser around them. A page's start costs it
// about a quarter of the processor time. The benchmarks measure up to the frame on the screen and
// take the whole browser (package chromium).
export const CHROMIUM = '/usr/bin/chromium-headless-shell';
export const CHROMIUM_CELY = '/usr/bin/chromium';

const CHROMIUM_VOLBY = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

/** Serves the page files on 127.0.0.1 at a free port; answers { url, zastav }. */
async function spustiServer() {
  const server = http.createServer(async (poz, odp) => {
    try {
      const cesta = decodeURIComponent(new URL(poz.url, 'http://x').pathname);
      const koren = KORENE.find((k) => cesta.startsWith(k.predpona));
      const subor = path.resolve(koren.priecinok, '.' + cesta.slice(koren.predpona.length - 1));
      if (!subor.startsWith(koren.priecinok + path.sep)) throw new Error('outside');
      const obsah = await fs.readFile(subor.endsWith(path.sep) ? path.join(subor, 'index.html') : subor);
      // The files do not change while the tests run; cached, they spare every later start of a
      // context its fetches and module compiles.
      const hlavicky = { 'content-type': TYPY[path.extname(subor)] ?? 'application/octet-stream', 'cache-control': 'max-age=3600' };
      if (koren.predpona === '/') hlavicky['content-security-policy'] = POLITIKA;
      odp.writeHead(200, hlavicky);
      odp.end(obsah);
    } catch {
      odp.writeHead(404, { 'content-type': 'text/plain' });
      odp.end('nie je');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    zastav: () => new Promise((ok) => {
      server.closeAllConnections?.();
      server.close(() => ok());
    }),
  };
}

/**
 * Starts the server and the browser and opens the empty test page, with the
 * page modules of `moduly` ({ name: path }) imported as window[name].
 * `kontext` adds browser-context options (locale, viewport, reducedMotion);
 * `program` is the browser's executable (CHROMIUM, or CHROMIUM_CELY).
 * Answers { page, chyby (page errors seen), url (the server's), zatvor }.
 */
export async function otvor({ moduly = {}, volby = [], kontext = {}, program = CHROMIUM } = {}) {
  const server = await spustiServer();
  let prehliadac;
  try {
    prehliadac = await chromium.launch({
      executablePath: program,
      headless: true,
      args: [...CHROMIUM_VOLBY, ...volby],
      timeout: 60_000,
    });
    const k = await prehliadac.newContext({ locale: 'sk-SK', timezoneId: 'Europe/Bratislava', ...kontext });
    const page = await k.newPage();
    page.setDefaultTimeout(30_000);
    const chyby = [];
    page.on('pageerror', (e) => chyby.push(String(e)));
    await page.goto(server.url + '/__testy/prazdna.html');
    await page.evaluate(async (m) => {
      for (const [meno, cesta] of Object.entries(m)) window[meno] = await import(cesta);
    }, moduly);
    return {
      page,
      chyby,
      url: server.url,
      zatvor: async () => {
        await prehliadac.close().catch(() => {});
        await server.zastav();
      },
    };
  } catch (e) {
    await prehliadac?.close().catch(() => {});
    await server.zastav();
    throw e;
  }
}

/** Runs a program with a time limit; answers { kod, von, chyba }. */
export function spusti(program, argumenty, limitMs = 60_000) {
  return new Promise((ok) => {
    execFile(program, argumenty, { timeout: limitMs, encoding: 'utf8' }, (e, von, chyba) => {
      ok({ kod: e ? (e.code ?? -1) : 0, von, chyba });
    });
  });
}

/** A temporary folder, removed by the returned function. */
export async function docasnyPriecinok() {
  const p = await fs.mkdtemp(path.join(os.tmpdir(), 'drumvesta-prehliadac-'));
  return { cesta: p, zmaz: () => fs.rm(p, { recursive: true, force: true }) };
}
