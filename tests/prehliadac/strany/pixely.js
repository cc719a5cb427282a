// An image's pixels as a page's canvas reads them back (a screenshot, a PNG the page wrote, an
// icon), drawn at `sirka` × `vyska` or at its own size. Answers { data (RGBA), sirka, vyska }.
export async function pixely(src, sirka, vyska) {
  const obraz = new Image();
  obraz.src = src;
  await obraz.decode();
  const c = document.createElement('canvas');
  c.width = sirka ?? obraz.naturalWidth;
  c.height = vyska ?? obraz.naturalHeight;
  const g = c.getContext('2d');
  g.drawImage(obraz, 0, 0, c.width, c.height);
  return { data: g.getImageData(0, 0, c.width, c.height).data, sirka: c.width, vyska: c.height };
}
