// The bench page's script (tah.html?dpi=N): prepares one run of the drag benchmark.
import { priprav } from './tah_meranie.mjs';

priprav(Number(new URLSearchParams(location.search).get('dpi')));
