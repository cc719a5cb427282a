// The style sheet in headless Chromium, read back with getComputedStyle on a
// fixture page that holds one of each component with the shell's classes:
// tokens, the two appearances, the media rules (reduced motion, reduced
// transparency, narrow windows), the view grids and the stacking order.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { otvor } from './prehliadac.js';

const LIMIT = { timeout: 60_000 };
const SIROKE = { width: 1440, height: 860 };

let o;
let cdp;
before(async () => {
  o = await otvor();
  await o.page.goto(new URL('/__testy/styl.html', o.page.url()).href);
  // Playwright has no option for prefers-reduced-transparency; the DevTools
  // protocol's media emulation has, and serves reduced motion the same way.
  cdp = await o.page.context().newCDPSession(o.page);
});
after(async () => {
  await o?.zatvor();
});
beforeEach(async () => {
  await emuluj({});
  await o.page.setViewportSize(SIROKE);
  await nastav({ rezim: 'klasika', pohlad: 'navrh', zavoj: true });
});

/** Emulates the given media features ({ 'prefers-reduced-motion': 'reduce' }); {} resets. */
async function emuluj(vlastnosti) {
  await cdp.send('Emulation.setEmulatedMedia', {
    media: '',
    features: Object.entries(vlastnosti).map(([name, value]) => ({ name, value })),
  });
}

/** Sets the appearance, shows one view's main area and shows or hides the veil. */
async function nastav({ rezim, pohlad, zavoj }) {
  await o.page.evaluate(({ rezim, pohlad, zavoj }) => {
    document.body.dataset.rezim = rezim;
    for (const m of document.querySelectorAll('main')) m.hidden = !m.classList.contains(pohlad);
    document.querySelector('.zavoj').hidden = !zavoj;
    // Read the end state, not a transition on its way there.
    for (const a of document.getAnimations()) a.finish();
  }, { rezim, pohlad, zavoj });
}

/** Computed properties of every element matching the selector (pseudo: '::before' …). */
function styly(selektor, vlastnosti, pseudo = null) {
  return o.page.evaluate(({ selektor, vlastnosti, pseudo }) =>
    [...document.querySelectorAll(selektor)].map((e) => {
      const cs = getComputedStyle(e, pseudo);
      return Object.fromEntries([['prvok', e.className || e.localName], ...vlastnosti.map((v) => [v, cs.getPropertyValue(v)])]);
    }), { selektor, vlastnosti, pseudo });
}

async function styl(selektor, vlastnosti, pseudo = null) {
  const vsetky = await styly(selektor, vlastnosti, pseudo);
  assert.ok(vsetky.length > 0, `the fixture holds ${selektor}`);
  return vsetky[0];
}

test('tokens: the document root carries every design token', LIMIT, async () => {
  const TOKENY = {
    '--bg': '#EEF3F1', '--bg2': '#E6EEEA', '--karta': '#FFFFFF', '--txt': '#0E1A17', '--txt2': '#34463F',
    '--txt3': '#4A5D56', '--ciara': '#CFDAD5', '--primar': '#0B7A57', '--primar-h': '#096A4B',
    '--naPrimar': '#FFFFFF', '--sekundar': '#1A62B5', '--akcent': '#B04E06', '--svetlo': '#F7B500',
    '--ruza': '#C2346A', '--fialova': '#4A2A8A', '--tehla': '#B5452C', '--ano': '#0A7546', '--nie': '#C0322A',
    '--zelena-jemna': '#E1F2EA', '--modra-jemna': '#E4EEFA', '--zlta-jemna': '#FFF4D6', '--cervena-jemna': '#FBE7E4',
    '--r-panel': '22px', '--od-panel': '12px', '--r-vnutro': '10px',
    '--r-lista': '18px', '--od-lista': '6px', '--r-tl': '12px',
    '--tien': '0 1px 2px rgba(14, 26, 23, .05), 0 12px 32px -20px rgba(14, 26, 23, .35)',
    '--pismo': '"Segoe UI Variable Text", "Segoe UI", system-ui, -apple-system, "Helvetica Neue", Arial, sans-serif',
    '--plynulo': 'cubic-bezier(.22, 1, .36, 1)',
  };
  const koren = await o.page.evaluate((mena) => {
    const cs = getComputedStyle(document.documentElement);
    return Object.fromEntries(mena.map((m) => [m, cs.getPropertyValue(m).trim()]));
  }, Object.keys(TOKENY));
  assert.deepEqual(koren, TOKENY);
  // The inner radii are the outer ones less the padding.
  assert.equal(parseFloat(TOKENY['--r-panel']) - parseFloat(TOKENY['--od-panel']), parseFloat(TOKENY['--r-vnutro']));
  assert.equal(parseFloat(TOKENY['--r-lista']) - parseFloat(TOKENY['--od-lista']), parseFloat(TOKENY['--r-tl']));
  const telo = await styl('body', ['font-family', 'font-size', 'line-height', 'color', 'background-color', 'overflow']);
  assert.deepEqual(telo, {
    prvok: 'body',
    'font-family': '"Segoe UI Variable Text", "Segoe UI", system-ui, -apple-system, "Helvetica Neue", Arial, sans-serif',
    'font-size': '14px', 'line-height': '20.3px', color: 'rgb(14, 26, 23)', 'background-color': 'rgb(238, 243, 241)',
    overflow: 'hidden',
  });
});

test('classic: every card is opaque white with the card shadow and nothing blurred behind it', LIMIT, async () => {
  const karty = await styly('.sklo-panel', ['background-color', 'background-image', 'backdrop-filter', 'box-shadow']);
  assert.ok(karty.length >= 10, `cards in the fixture: ${karty.length}`);
  for (const k of karty) {
    assert.deepEqual(
      { ...k, prvok: undefined },
      {
        prvok: undefined, 'background-color': 'rgb(255, 255, 255)', 'background-image': 'none', 'backdrop-filter': 'none',
        'box-shadow': 'rgba(14, 26, 23, 0.05) 0px 1px 2px 0px, rgba(14, 26, 23, 0.35) 0px 12px 32px -20px',
      },
      k.prvok,
    );
  }
  assert.equal((await styl('body', ['background-image']))['background-image'], 'none');
  assert.equal((await styl('body', ['content'], '::before')).content, 'none', 'no wave layer in the classic look');
});

test('glass: every card is translucent white over a blurred, saturated background', LIMIT, async () => {
  await nastav({ rezim: 'sklo', pohlad: 'navrh', zavoj: true });
  const karty = await styly('.sklo-panel', ['background-color', 'background-image', 'backdrop-filter', 'box-shadow']);
  const ALFA = { lista: 0.55, dialog: 0.72 };
  for (const k of karty) {
    const alfa = Object.entries(ALFA).find(([t]) => k.prvok.split(' ').includes(t))?.[1] ?? 0.5;
    assert.equal(k['background-color'], 'rgba(0, 0, 0, 0)', k.prvok);
    assert.ok(k['background-image'].startsWith(`linear-gradient(rgba(255, 255, 255, ${alfa}), rgba(255, 255, 255, ${alfa})), linear-gradient(145deg`), `${k.prvok}: ${k['background-image']}`);
    assert.equal(k['backdrop-filter'], 'blur(26px) saturate(1.7)', k.prvok);
    assert.match(k['box-shadow'], /rgba\(8, 50, 40, 0\.45\) 0px 22px 44px -24px/, k.prvok);
  }
  const telo = await styl('body', ['background-image']);
  assert.equal((telo['background-image'].match(/radial-gradient/g) ?? []).length, 4);
  assert.match(telo['background-image'], /linear-gradient\(160deg, rgb\(227, 239, 234\), rgb\(220, 232, 241\) 60%, rgb\(232, 238, 230\)\)$/);
  const vlny = await styl('body', ['position', 'pointer-events', 'opacity', 'z-index', 'background-size', 'animation-name'], '::before');
  assert.deepEqual(vlny, { prvok: 'body', position: 'fixed', 'pointer-events': 'none', opacity: '0.5', 'z-index': '-1', 'background-size': '520px 160px', 'animation-name': 'none' });
  // The page behind the veil is blurred by a filter of its own, drawn with or without the
  // engine's compositor; the veil only tints.
  assert.deepEqual(
    await styl('.zavoj', ['background-color', 'backdrop-filter']),
    { prvok: 'zavoj', 'background-color': 'rgba(8, 40, 34, 0.22)', 'backdrop-filter': 'none' },
  );
  assert.equal((await styl('#app', ['filter'])).filter, 'blur(4px)');
  await nastav({ rezim: 'sklo', pohlad: 'navrh', zavoj: false });
  assert.equal((await styl('#app', ['filter'])).filter, 'none', 'no blur without a dialog');
  await nastav({ rezim: 'klasika', pohlad: 'navrh', zavoj: true });
  assert.equal((await styl('#app', ['filter'])).filter, 'none', 'no blur in the classic look');
  await nastav({ rezim: 'sklo', pohlad: 'navrh', zavoj: true });
  // The rim lies in the border, so both appearances take the same room.
  const okraj = await styl('.sklo-panel', ['border-top-width', 'border-top-style', 'background-clip']);
  assert.equal(okraj['background-clip'], 'padding-box, border-box');
  await nastav({ rezim: 'klasika', pohlad: 'navrh', zavoj: true });
  const klasicky = await styl('.sklo-panel', ['border-top-width', 'border-top-style']);
  assert.deepEqual(okraj['border-top-width'], klasicky['border-top-width']);
  assert.ok(parseFloat(okraj['border-top-width']) >= 1 && okraj['border-top-style'] === 'solid', JSON.stringify(okraj));
});

test('glass under reduced transparency: cards white at 95 % without blur', LIMIT, async () => {
  await emuluj({ 'prefers-reduced-transparency': 'reduce' });
  assert.equal(await o.page.evaluate(() => matchMedia('(prefers-reduced-transparency: reduce)').matches), true);
  await nastav({ rezim: 'sklo', pohlad: 'navrh', zavoj: true });
  for (const k of await styly('.sklo-panel', ['background-color', 'background-image', 'backdrop-filter'])) {
    assert.deepEqual(
      { ...k, prvok: undefined },
      { prvok: undefined, 'background-color': 'rgba(255, 255, 255, 0.95)', 'background-image': 'none', 'backdrop-filter': 'none' },
      k.prvok,
    );
  }
  // The classic look is untouched by the rule.
  await nastav({ rezim: 'klasika', pohlad: 'navrh', zavoj: true });
  assert.equal((await styl('.sklo-panel', ['background-color']))['background-color'], 'rgb(255, 255, 255)');
});

test('reduced motion: no animation or transition on any element or pseudo-element', LIMIT, async () => {
  const pohyb = () => o.page.evaluate(() => {
    document.querySelector('.voda').classList.add('vlna');
    const najdene = [];
    for (const e of [document.documentElement, ...document.querySelectorAll('*')]) {
      for (const pseudo of [null, '::before', '::after']) {
        const cs = getComputedStyle(e, pseudo);
        const trvania = cs.transitionDuration.split(', ').map(parseFloat);
        if (cs.animationName !== 'none' || trvania.some((t) => t > 0)) {
          najdene.push(`${e.localName}.${e.className}${pseudo ?? ''}: ${cs.animationName} ${cs.transitionDuration}`);
        }
      }
    }
    const voda = getComputedStyle(document.querySelector('.voda'));
    document.querySelector('.voda').classList.remove('vlna');
    return { najdene, vodaOpacity: voda.opacity };
  });
  // Without the preference the sheet does animate, so the scan can see motion.
  const bezne = await pohyb();
  for (const cast of ['voda vlna: vlna', 'zavoj: objav', 'dialog sklo-panel: vyskoc', 'toast info: vyskoc', 'button.tl maly: none 0.2s', 'button.: none 0.35s']) {
    assert.ok(bezne.najdene.some((n) => n.includes(cast)), `${cast} in ${bezne.najdene.join(' | ')}`);
  }
  await emuluj({ 'prefers-reduced-motion': 'reduce' });
  for (const rezim of ['klasika', 'sklo']) {
    await nastav({ rezim, pohlad: 'navrh', zavoj: true });
    const obmedzene = await pohyb();
    assert.deepEqual(obmedzene.najdene, [], rezim);
    assert.equal(obmedzene.vodaOpacity, '0', 'the ripple never shows');
  }
});

test('ripple: an invisible fixed layer that plays vlna once over 0.9 s from the switch', LIMIT, async () => {
  const r = await o.page.evaluate(() => {
    const v = document.querySelector('.voda');
    const cs = getComputedStyle(v);
    const pokoj = { position: cs.position, inset: cs.inset, pointerEvents: cs.pointerEvents, opacity: cs.opacity, pozadie: cs.backgroundImage };
    v.classList.add('vlna');
    const [a] = v.getAnimations();
    const t = a.effect.getTiming();
    const snimky = a.effect.getKeyframes().map((k) => ({ offset: k.offset, opacity: k.opacity, clipPath: k.clipPath }));
    const out = { pokoj, meno: a.animationName, trvanie: t.duration, opakovania: t.iterations, easing: getComputedStyle(v).animationTimingFunction, snimky };
    v.classList.remove('vlna');
    return out;
  });
  assert.deepEqual(r.pokoj, {
    position: 'fixed', inset: '0px', pointerEvents: 'none', opacity: '0',
    pozadie: 'radial-gradient(circle at calc(100% - 210px) 36px, rgba(0, 0, 0, 0) 0px, rgba(255, 255, 255, 0.65) 30%, rgba(170, 220, 205, 0.45) 55%, rgba(120, 180, 220, 0.25) 75%, rgba(0, 0, 0, 0) 90%)',
  });
  assert.equal(r.meno, 'vlna');
  assert.equal(r.trvanie, 900);
  assert.equal(r.opakovania, 1);
  assert.equal(r.easing, 'cubic-bezier(0.22, 1, 0.36, 1)');
  const podla = Object.fromEntries(r.snimky.map((k) => [k.offset, k]));
  assert.equal(podla[0].opacity, '1');
  assert.match(podla[0].clipPath, /^circle\(0(px)? at calc\(100% - 210px\) 36px\)$/);
  assert.equal(podla[0.55].opacity, '0.9');
  assert.equal(podla[1].opacity, '0');
  assert.match(podla[1].clipPath, /^circle\(150% at calc\(100% - 210px\) 36px\)$/);
});

test('stacking: notices over the veil, the veil over the ripple, the ripple over the top bar', LIMIT, async () => {
  const r = await o.page.evaluate(() => {
    const z = (s) => Number(getComputedStyle(document.querySelector(s)).zIndex);
    const stred = (e) => { const b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; };
    const toast = document.querySelector('.toast.chyba');
    const toasty = document.querySelector('.toasty');
    const voda = document.querySelector('.voda');
    const lista = document.querySelector('.lista');
    const naToaste = document.elementFromPoint(...stred(toast));
    // Beside the notices but inside their container: clicks pass to the veil.
    const tb = toasty.getBoundingClientRect();
    const vedla = document.elementFromPoint(tb.left + 5, tb.bottom - 5);
    // Let the ripple take the pointer for a moment to see where it lies.
    voda.style.pointerEvents = 'auto';
    const nadListouSoZavojom = document.elementFromPoint(...stred(lista));
    document.querySelector('.zavoj').hidden = true;
    const nadListou = document.elementFromPoint(...stred(lista));
    voda.style.pointerEvents = '';
    document.querySelector('.zavoj').hidden = false;
    return {
      z: { toasty: z('.toasty'), zavoj: z('.zavoj'), voda: z('.voda'), lista: z('.lista') },
      naToaste: naToaste?.className, vedla: vedla?.className,
      nadListouSoZavojom: nadListouSoZavojom?.className, nadListou: nadListou?.className,
      toasty: (() => { const cs = getComputedStyle(toasty); return [cs.position, cs.bottom, cs.flexDirection, cs.alignItems, cs.pointerEvents]; })(),
    };
  });
  assert.ok(r.z.toasty > r.z.zavoj && r.z.zavoj > r.z.voda && r.z.voda > r.z.lista, JSON.stringify(r.z));
  assert.equal(r.naToaste, 'toast chyba');
  assert.equal(r.vedla, 'zavoj');
  assert.equal(r.nadListouSoZavojom, 'zavoj');
  assert.equal(r.nadListou, 'voda');
  assert.deepEqual(r.toasty, ['fixed', '22px', 'column', 'center', 'none']);
});

/** Column tracks of the shown main area and the boxes of its children. */
function mriezka() {
  return o.page.evaluate(() => {
    const m = [...document.querySelectorAll('main')].find((e) => !e.hidden);
    const cs = getComputedStyle(m);
    const sirka = m.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
    return {
      stlpce: cs.gridTemplateColumns.split(' ').map(parseFloat),
      medzera: parseFloat(cs.columnGap),
      sirka,
      deti: [...m.children].map((e) => { const b = e.getBoundingClientRect(); return { l: b.left, r: b.right, t: b.top, b: b.bottom }; }),
    };
  });
}

test('view layouts: columns by the main area\'s class, wide and at most 1180 px', LIMIT, async () => {
  const PRIPADY = [
    { sirka: 1440, pohlad: 'navrh', pevne: [250, null, 340] },
    { sirka: 1440, pohlad: 'tlac', pevne: [null, 390] },
    { sirka: 1440, pohlad: 'nastavenia', pevne: [270, null, 320] },
    { sirka: 1181, pohlad: 'navrh', pevne: [250, null, 340] },
    { sirka: 1180, pohlad: 'navrh', pevne: [220, null, 310] },
    { sirka: 1100, pohlad: 'navrh', pevne: [220, null, 310] },
    { sirka: 1100, pohlad: 'tlac', pevne: [null, 390] },
    { sirka: 1181, pohlad: 'nastavenia', pevne: [270, null, 320] },
    { sirka: 1100, pohlad: 'nastavenia', pevne: [240, null] },
  ];
  for (const rezim of ['klasika', 'sklo']) {
    for (const p of PRIPADY) {
      await o.page.setViewportSize({ width: p.sirka, height: 800 });
      await nastav({ rezim, pohlad: p.pohlad, zavoj: false });
      const g = await mriezka();
      const meno = `${rezim} ${p.pohlad} at ${p.sirka}`;
      assert.equal(g.medzera, 12, meno);
      assert.equal(g.stlpce.length, p.pevne.length, `${meno}: ${g.stlpce}`);
      const pevnych = p.pevne.reduce((s, v) => s + (v ?? 0), 0);
      const ocakavane = p.pevne.map((v) => v ?? g.sirka - pevnych - 12 * (p.pevne.length - 1));
      g.stlpce.forEach((v, i) => assert.ok(Math.abs(v - ocakavane[i]) < 0.5, `${meno}: ${g.stlpce} ≠ ${ocakavane}`));
      if (p.pohlad === 'nastavenia') {
        const [prvy, druhy, treti] = g.deti;
        if (p.pevne.length === 2) {
          assert.ok(treti.t >= prvy.b + 11.5, `${meno}: the third column lies below`);
          assert.ok(Math.abs(treti.l - prvy.l) < 0.5 && Math.abs(treti.r - druhy.r) < 0.5, `${meno}: across the full width`);
        } else {
          assert.ok(Math.abs(treti.t - prvy.t) < 0.5 && treti.l > druhy.r, `${meno}: the third column beside`);
        }
      }
    }
  }
});

test('selection and pressed states follow the ARIA attributes and .akt', LIMIT, async () => {
  const PRIPADY = [
    ['.taby > [aria-selected="true"]', { 'background-color': 'rgb(255, 255, 255)', color: 'rgb(14, 26, 23)', 'border-radius': '999px' }],
    ['.taby > [aria-selected="false"]', { 'background-color': 'rgba(0, 0, 0, 0)', color: 'rgb(52, 70, 63)' }],
    ['.prepinac > [aria-pressed="true"]', { 'background-color': 'rgb(14, 26, 23)', color: 'rgb(255, 255, 255)', 'min-height': '32px' }],
    ['.segment > [aria-pressed="true"]', { 'background-color': 'rgb(255, 255, 255)', 'box-shadow': 'rgba(0, 0, 0, 0.1) 0px 1px 3px 0px', 'border-radius': '9px' }],
    ['.zoznam > li.akt', { 'background-color': 'rgb(225, 242, 234)', 'border-left': '4px solid rgb(11, 122, 87)', 'border-top-left-radius': '10px' }],
    ['.zoznam > li:not(.akt)', { 'background-color': 'rgba(0, 0, 0, 0)', 'border-left': '4px solid rgba(0, 0, 0, 0)' }],
    ['.zoznam > li:not(.akt) .ikona', { opacity: '0' }],
    ['.zoznam > li.akt .ikona', { opacity: '1' }],
    ['.volba:has(> input:checked)', { 'border-top-color': 'rgb(11, 122, 87)', 'background-color': 'rgb(225, 242, 234)', 'border-left-width': '4px' }],
    ['.volba.neaktivna', { opacity: '0.6', cursor: 'not-allowed' }],
    ['.tabulka tr.vybrany > td:first-child', { 'box-shadow': 'rgb(11, 122, 87) 4px 0px 0px 0px inset', 'background-color': 'rgb(225, 242, 234)' }],
    ['.box.vybrany', { outline: 'rgb(26, 98, 181) solid 2px' }],
    ['.box.chyba', { outline: 'rgb(192, 50, 42) solid 2px' }],
    ['.box.vybrany.chyba', { outline: 'rgb(26, 98, 181) solid 2px', 'box-shadow': 'rgb(192, 50, 42) 0px 0px 0px 2px inset', 'background-color': 'rgba(192, 50, 42, 0.07)' }],
    ['.stav-ulozenia', { color: 'rgb(74, 93, 86)', 'min-width': '74px', 'text-align': 'right' }],
    ['.tl.akt', { 'background-color': 'rgb(225, 242, 234)', 'border-top-color': 'rgb(11, 122, 87)', color: 'rgb(9, 106, 75)' }],
    ['.tl:disabled', { opacity: '0.5', cursor: 'not-allowed' }],
    ['.dialog .tl.nebezpecne', { 'background-color': 'rgb(192, 50, 42)', color: 'rgb(255, 255, 255)' }],
    ['.akcie-prvku .tl.nebezpecne', { 'background-color': 'rgb(255, 255, 255)', color: 'rgb(192, 50, 42)' }],
    ['.toast.info', { 'border-left': '5px solid rgb(26, 98, 181)', 'background-color': 'rgb(14, 26, 23)', 'border-top-left-radius': '16px' }],
    ['.toast.ok', { 'border-left-color': 'rgb(61, 220, 154)' }],
    ['.toast.chyba', { 'border-left-color': 'rgb(255, 122, 110)' }],
  ];
  for (const [selektor, ocakavane] of PRIPADY) {
    const s = await styl(selektor, Object.keys(ocakavane));
    delete s.prvok;
    assert.deepEqual(s, ocakavane, selektor);
  }
  const farby = await o.page.evaluate(() => {
    const e = document.querySelector('.stav-ulozenia');
    const farba = (ok) => {
      e.dataset.ok = ok;
      return getComputedStyle(e).color;
    };
    const v = { ulozi: farba('0'), nie: farba('nie') };
    e.dataset.ok = '1';
    return v;
  });
  assert.equal(farby.ulozi, 'rgb(176, 78, 6)', 'saving shows in the accent colour');
  assert.equal(farby.nie, 'rgb(192, 50, 42)', 'cannot save shows in red');
});

test('glass keeps the variants: primary gradient, selected button, notice button, lens tab', LIMIT, async () => {
  await nastav({ rezim: 'sklo', pohlad: 'navrh', zavoj: true });
  const hlavne = await styl('.tl.hlavne', ['background-image', 'color', 'border-top-color']);
  assert.match(hlavne['background-image'], /^linear-gradient\(/);
  assert.equal(hlavne.color, 'rgb(255, 255, 255)');
  const obycajne = await styl('.akcie-prvku .tl:not(.nebezpecne)', ['background-color', 'border-top-color', 'backdrop-filter']);
  assert.deepEqual(obycajne, { prvok: 'tl', 'background-color': 'rgba(255, 255, 255, 0.62)', 'border-top-color': 'rgb(255, 255, 255)', 'backdrop-filter': 'blur(10px)' });
  assert.equal((await styl('.tl.akt', ['border-top-color']))['border-top-color'], 'rgb(11, 122, 87)');
  assert.deepEqual(
    await styl('.toast .tl', ['background-color', 'color', 'backdrop-filter']),
    { prvok: 'tl maly', 'background-color': 'rgba(255, 255, 255, 0.14)', color: 'rgb(255, 255, 255)', 'backdrop-filter': 'none' },
  );
  assert.match((await styl('.taby > [aria-selected="true"]', ['background-image']))['background-image'], /^linear-gradient\(rgba\(255, 255, 255, 0\.98\), rgba\(255, 255, 255, 0\.66\)\)$/);
  assert.match((await styl('.dialog .tl.nebezpecne', ['background-image']))['background-image'], /^linear-gradient\(rgb\(217, 85, 76\), rgb\(192, 50, 42\) 55%, rgb\(158, 36, 29\)\)$/);
  assert.equal((await styl('.zoznam > li.akt', ['background-color']))['background-color'], 'rgba(225, 242, 234, 0.78)');
  assert.equal((await styl('.znak-akt', ['background-color']))['background-color'], 'rgb(228, 238, 250)', 'the update button looks the same in glass');
});
