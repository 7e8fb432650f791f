// The package on the conformance table (tests/data/conformance.tsv), which
// every surface answers alike: parse, convertText with each target, and
// ConvertTextStream over all the inputs at once.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ConvertTextStream, InvalidIdError, convertText, parse } from 'bvid';
import { conformanceTable, givesReason, targets } from './support/conformance.mjs';

const { rows, reasons } = conformanceTable();

test('parse on the conformance table', () => {
  for (const row of rows) {
    const where = `conformance.tsv line ${row.line}: ${JSON.stringify(row.input)}`;
    if (row.problem === undefined) {
      assert.equal(parse(row.input), row.aid, where);
    } else {
      assert.throws(() => parse(row.input), (error) => {
        assert.ok(error instanceof InvalidIdError, where);
        assert.equal(error.problem, row.problem, where);
        assert.ok(givesReason(error.reason, reasons[row.problem]), `${where}: ${error.reason}`);
        return true;
      }, where);
    }
  }
});

for (const target of targets) {
  test(`convertText on the conformance table, to ${target ?? 'the other form'}`, () => {
    for (const row of rows) {
      assert.equal(convertText(row.input, { to: target }), row.text[target], `conformance.tsv line ${row.line}: ${JSON.stringify(row.input)}`);
    }
  });
}

// Each input a line of one stream, cut into pieces of 7 UTF-16 units (lone
// surrogates and pairs cut in two included).
test('ConvertTextStream on the conformance table, all inputs in one stream', async () => {
  const whole = rows.map((row) => `${row.input}\n`).join('');
  const pieces = [];
  for (let at = 0; at < whole.length; at += 7) pieces.push(whole.slice(at, at + 7));
  for (const target of targets) {
    let output = '';
    await new ReadableStream({ start(controller) { pieces.forEach((piece) => controller.enqueue(piece)); controller.close(); } })
      .pipeThrough(new ConvertTextStream({ to: target }))
      .pipeTo(new WritableStream({ write(chunk) { output += chunk; } }));
    const lines = output.split('\n');
    rows.forEach((row, i) => assert.equal(lines[i], row.text[target], `conformance.tsv line ${row.line}, to ${target}: ${JSON.stringify(row.input)}`));
    assert.equal(lines.length, rows.length + 1);
  }
});
