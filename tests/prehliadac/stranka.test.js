// The start page's skeleton and the logo as the browser reads and draws them:
// index.html element by element in document order, ikona.svg sampled at 4×
// its view box so that every shape is hit inside its edges.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { otvor } from './prehliadac.js';

let o;
before(async () => {
  o = await otvor();
});
after(async () => {
  await o?.zatvor();
});

test('index.html: the skeleton in document order', async () => {
  const kostra = await o.page.evaluate(async () => {
    const text = await (await fetch('/index.html')).text();
    const d = new DOMParser().parseFromString(text, 'text/html');
    const opis = (e) =>
      [e.localName, ...[...e.attributes].map((a) => `${a.name}=${a.value}`)].join(' ') +
      (e.localName === 'title' ? ` "${e.textContent}"` : '');
    return {
      html: opis(d.documentElement),
      hlava: [...d.head.children].map(opis),
      telo: opis(d.body),
      obsah: [...d.body.children].map((e) => ({ opis: opis(e), deti: e.childNodes.length })),
    };
  });
  assert.equal(kostra.html, 'html lang=sk');
  assert.deepEqual(kostra.hlava, [
    'meta charset=UTF-8',
    'meta name=viewport content=width=device-width, initial-scale=1',
    'title "Drumvesta"',
    'link rel=icon href=ikona.svg type=image/svg+xml',
    'link rel=stylesheet href=styl.css',
  ]);
  assert.equal(kostra.telo, 'body data-rezim=klasika');
  assert.deepEqual(kostra.obsah, [
    { opis: 'div id=app', deti: 0 },
    { opis: 'div id=toasty class=toasty aria-live=polite', deti: 0 },
    { opis: 'script type=module src=js/app.js', deti: 0 },
  ]);
});

test('ikona.svg: background, tag, hole, bars and line where and as drawn', async () => {
  const body = await o.page.evaluate(async () => {
    const { pixely } = await import('/__testy/pixely.js');
    const { data } = await pixely('/ikona.svg', 256, 256);
    // A point in view-box units → "#RRGGBB", or "" where nothing is drawn.
    const farba = (x, y) => {
      const i = 4 * (Math.floor(y * 4) * 256 + Math.floor(x * 4));
      if (data[i + 3] === 0) return '';
      return '#' + [0, 1, 2].map((k) => data[i + k].toString(16).padStart(2, '0').toUpperCase()).join('');
    };
    const body = {};
    for (const [meno, x, y] of [
      ['mimo stvorca', 1, 32], ['zaobleny roh', 4, 4], ['vlavo hore', 5, 12], ['vpravo dole', 59, 52], ['vpravo hore', 59, 12], ['vlavo dole', 5, 52],
      ['stitok', 17, 30], ['zrezany roh', 49, 20], ['otvor', 40, 25.5],
      ['ciara 1', 22, 31.5], ['ciara 2', 25.6, 31.5], ['ciara 3', 29.2, 31.5], ['ciara 4', 33, 31.5],
      ['medzi ciarami', 24, 31.5], ['nad ciarami', 22, 23.5], ['pod ciarami', 22, 39.5],
      ['cervena', 27, 44.5], ['okruhly koniec', 20.2, 44.5], ['za koncom', 19.4, 44.5],
    ]) body[meno] = farba(x, y);
    return body;
  });
  const zelena = (f) => /^#[0-9A-F]{6}$/.test(f) && parseInt(f.slice(3, 5), 16) > parseInt(f.slice(1, 3), 16) * 3;
  assert.equal(body['mimo stvorca'], '');
  assert.equal(body['zaobleny roh'], '', 'corner radius 16');
  for (const meno of ['vlavo hore', 'vpravo dole', 'vpravo hore', 'vlavo dole', 'zrezany roh']) assert.ok(zelena(body[meno]), `${meno}: ${body[meno]}`);
  // The gradient runs from #14946B at the top left to #0B6A4C at the bottom right,
  // so the other two corners are both half way.
  const g = (f) => parseInt(f.slice(3, 5), 16);
  assert.ok(g(body['vlavo hore']) > 0x8a && g(body['vpravo dole']) < 0x76, `${body['vlavo hore']} → ${body['vpravo dole']}`);
  for (const roh of ['vpravo hore', 'vlavo dole']) assert.ok(g(body[roh]) > 0x74 && g(body[roh]) < 0x88, `${roh}: ${body[roh]}`);
  assert.deepEqual(
    Object.fromEntries(Object.entries(body).filter(([m]) => !m.startsWith('vl') && !m.startsWith('vp') && !['mimo stvorca', 'zaobleny roh', 'zrezany roh'].includes(m))),
    {
      stitok: '#FFFFFF', otvor: '#0B7A57',
      'ciara 1': '#0E1A17', 'ciara 2': '#0E1A17', 'ciara 3': '#0E1A17', 'ciara 4': '#0E1A17',
      'medzi ciarami': '#FFFFFF', 'nad ciarami': '#FFFFFF', 'pod ciarami': '#FFFFFF',
      cervena: '#B5452C', 'okruhly koniec': '#B5452C', 'za koncom': '#FFFFFF',
    },
  );
});
