// The renderer processes of a headless Chromium started by this process, and their peak
// resident memory (Linux /proc), for the benchmarks.
import fs from 'node:fs';

export function procesyVykreslovania(korenPid) {
  const deti = new Map();
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rodic = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!deti.has(rodic)) deti.set(rodic, []);
      deti.get(rodic).push(Number(pid));
    } catch { /* gone */ }
  }
  const vsetky = [];
  const fronta = [korenPid];
  while (fronta.length) {
    const p = fronta.shift();
    for (const d of deti.get(p) ?? []) {
      vsetky.push(d);
      fronta.push(d);
    }
  }
  return vsetky.filter((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
    } catch {
      return false;
    }
  });
}

export function vynulujSpicku(pidy) {
  for (const pid of pidy) {
    try {
      fs.writeFileSync(`/proc/${pid}/clear_refs`, '5'); // resets VmHWM to the current RSS
    } catch { /* not permitted: the peak then counts from the process start */ }
  }
}

export function spickaMiB(pidy) {
  let max = 0;
  for (const pid of pidy) {
    try {
      const m = /VmHWM:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) max = Math.max(max, Number(m[1]) / 1024);
    } catch { /* gone */ }
  }
  return max;
}

