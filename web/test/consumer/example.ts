// What a TypeScript user writes; checked with tsc --strict against the
// installed package's declarations.
import {
  ConvertTextStream, InvalidIdError, MAX_AID, convertText, decode, decodeMany, encode, encodeMany, findAll, parse, version,
} from 'bvid';
import type { FoundId, Problem } from 'bvid';

const id: string = encode(170001);
const big: string = encode(BigInt(MAX_AID));
const av: number = decode(id) + parse('https://www.bilibili.com/video/av170001');
const text: string = convertText('视频BV17x411w7KC很好', { to: 'av' }) + convertText(big);
const stream: TransformStream<string, string> = new ConvertTextStream({ to: 'bv' });
const found: FoundId[] = findAll(text);
const ids: string[] = encodeMany([170001, 2n]).concat(encodeMany(new BigUint64Array([2n])), encodeMany(new Set([1, 2])));
const maybeIds: (string | null)[] = encodeMany(Float64Array.of(1.5), { errors: 'null' });
const aids: number[] = decodeMany(ids);
const maybeAids: (number | null)[] = decodeMany(['BV1zzzzzzzzz', null], { errors: 'null' });
try {
  decode('BV1zzzzzzzzz');
} catch (error) {
  if (error instanceof InvalidIdError) {
    const problem: Problem = error.problem;
    const index: number | undefined = error.index;
    const element: number | undefined = error.element;
    console.log(problem, index, element, error.reason);
  }
}
// @ts-expect-error: encode takes no string
encode('170001');
// @ts-expect-error: to is 'bv' or 'av'
convertText('', { to: 'BV' });
// @ts-expect-error: decode returns a number
const wrong: string = decode(id);
// @ts-expect-error: with errors: 'null', an element may be null
const notNull: string[] = encodeMany([1], { errors: 'null' });
// @ts-expect-error: decodeMany takes strings
decodeMany([170001]);
console.log(av, text, stream, version, wrong, found, maybeIds, aids, maybeAids, notNull);
