// Which identifiers a conversion of running text changed, read off the text
// and its conversion, for the notice that says what was converted.
//
// convertText keeps every other character, and each replacement begins with
// another letter than what it replaces (an AV number, "av..." or "AV...",
// becomes "BV..."; a BV id, "BV..." or "bv...", becomes "av..."). So the two
// texts agree up to a replacement, and the first place they differ is where
// one starts. What it replaced is the shortest piece of the text there that
// converts, by itself, to the replacement.
//
// conversionsIn(text, converted, convert) -> [{ at, original, replacement },
// ...] with `at` the original's index in text, or null when the texts do
// not line up that way.
function conversionsIn(text, converted, convert) {
  const replacementAt = /BV[0-9A-Za-z]{10}|av[0-9]+/y;
  const longestOriginal = 2 + 16;  // "av" and the digits of 2^51 - 1
  const pairs = [];
  let at = 0;  // in text
  let to = 0;  // in converted
  while (at < text.length || to < converted.length) {
    if (text[at] === converted[to]) {
      ++at;
      ++to;
      continue;
    }
    replacementAt.lastIndex = to;
    const replacement = replacementAt.exec(converted)?.[0];
    if (replacement === undefined) return null;
    let length = 1;
    while (length <= longestOriginal && at + length <= text.length
      && convert(text.slice(at, at + length)) !== replacement) ++length;
    if (length > longestOriginal || at + length > text.length) return null;
    pairs.push({ at, original: text.slice(at, at + length), replacement });
    at += length;
    to += replacement.length;
  }
  return pairs;
}
