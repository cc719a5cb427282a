// The benchmarks' photo-like picture: gradients and circles, 800 × 800, made in the page as a
// PNG data URL, so every benchmark converts the same image.

/** Draws the picture; runs in a page (imported there, or passed to page.evaluate). */
export function kresliFotku() {
  const c = document.createElement('canvas');
  c.width = 800;
  c.height = 800;
  const g = c.getContext('2d');
  const gr = g.createRadialGradient(300, 260, 20, 400, 400, 560);
  gr.addColorStop(0, '#fff');
  gr.addColorStop(1, '#333');
  g.fillStyle = gr;
  g.fillRect(0, 0, 800, 800);
  for (let i = 0; i < 40; i++) {
    g.fillStyle = `rgba(${(i * 53) % 255},${(i * 91) % 255},${(i * 17) % 255},0.5)`;
    g.beginPath();
    g.arc((i * 197) % 800, (i * 331) % 800, 30 + (i % 7) * 20, 0, 2 * Math.PI);
    g.fill();
  }
  return c.toDataURL('image/png');
}

/** The picture's data URL, drawn in the given playwright page. */
export function fotka(page) {
  return page.evaluate(kresliFotku);
}
