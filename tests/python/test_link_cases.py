"""bvid.parse on the texts read as one identifier that every language is
tested on (tests/data/link_cases.tsv): links to video pages, the player's
and the watch-later list's queries, and links that only look like them."""

import pytest

import bvid
from bvid_test_data import link_cases

# The reasons in bvconv's words, as the package's errors give them.
REASONS = {
    "not_an_identifier": "not an AV number or BV id",
    "not_a_symbol": "a character that is not a symbol of BV ids",
    "number_too_large": "a number above 2251799813685247",
    "not_a_real_id": "not a real BV id",
}
CASES = link_cases()


@pytest.mark.parametrize("line, text, answer", CASES, ids=[f"line {case[0]}" for case in CASES])
def test_parse_on_the_shared_link_cases(line, text, answer):
    if isinstance(answer, tuple):
        assert bvid.parse(text) == answer[1]
    else:
        with pytest.raises(ValueError) as raised:
            bvid.parse(text)
        assert REASONS[answer] in str(raised.value)
