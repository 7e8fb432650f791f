// The project's known pairs (tests/data/known_pairs.tsv), which every test
// of every component reads.
import { readFileSync } from 'node:fs';

/** [AV number, BV id] for each pair. */
export function knownPairs() {
  return readFileSync(new URL('../../../tests/data/known_pairs.tsv', import.meta.url), 'utf8').split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => {
      const [av, id] = line.split('\t');
      return [Number(av), id];
    });
}
