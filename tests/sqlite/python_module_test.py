"""The SQLite extension loaded by Python's sqlite3 module (Debian's Python).

Usage: python_module_test.py KNOWN_PAIRS_FILE EXTENSION_FILE
Exit status 77 (skipped) when the extension was not built or the module
cannot load extensions.
"""
import json
import os
import re
import sqlite3
import subprocess
import sys
import unittest

SKIPPED = 77
MAX_AV = 2**51 - 1
NOT_AN_ID = "not an AV number or BV id"
TOO_LARGE = "a number above 2251799813685247"


def read_known_pairs(path):
    with open(path, encoding="utf-8") as pairs:
        rows = [line.rstrip("\n").split("\t") for line in pairs if line.strip() and not line.startswith("#")]
    return [(int(av), bv) for av, bv in rows]


def connect():
    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)  # by file name alone: the entry point follows from it
    db.enable_load_extension(False)
    return db


class Functions(unittest.TestCase):
    def setUp(self):
        self.db = connect()

    def one(self, sql, *parameters):
        return self.db.execute(sql, parameters).fetchone()[0]

    def test_known_pairs(self):
        for av, bv in KNOWN_PAIRS:
            with self.subTest(av=av):
                self.assertEqual(self.one("SELECT bvid_encode(?)", av), bv)
                self.assertEqual(self.one("SELECT bvid_decode(?)", bv), av)
                self.assertEqual(self.one("SELECT bvid_parse(?)", bv), av)
                self.assertEqual(self.one("SELECT bvid_parse(?)", f"av{av}"), av)
                self.assertIsNone(self.one("SELECT bvid_problem(?)", bv))

    def test_values_of_every_kind(self):
        # value: bvid_encode, bvid_decode, bvid_parse, bvid_problem
        cases = [
            (None, None, None, None, None),
            (170001, "BV17x411w7KC", None, 170001, None),
            (0, "BV1xx411c7mX", None, 0, None),
            (MAX_AV, "BV1aPPTfmvQq", None, MAX_AV, None),
            (MAX_AV + 1, None, None, None, TOO_LARGE),
            (2**63 - 1, None, None, None, TOO_LARGE),
            (-1, None, None, None, NOT_AN_ID),
            (-(2**63), None, None, None, NOT_AN_ID),
            (170001.0, "BV17x411w7KC", None, 170001, None),
            (-0.0, "BV1xx411c7mX", None, 0, None),
            (1.5, None, None, None, NOT_AN_ID),
            (-1.0, None, None, None, NOT_AN_ID),
            (1e300, None, None, None, TOO_LARGE),
            (float(MAX_AV + 1), None, None, None, TOO_LARGE),
            ("170001", "BV17x411w7KC", None, 170001, None),
            ("av170001", "BV17x411w7KC", None, 170001, None),
            (" AV170001\r\n", "BV17x411w7KC", None, 170001, None),
            ("BV17x411w7KC", None, 170001, 170001, None),
            ("bv17x411w7KC", None, 170001, 170001, None),
            ("https://www.bilibili.com/video/BV17x411w7KC/?p=2", None, 170001, 170001, None),
            ("https://m.bilibili.com/video/av170001", "BV17x411w7KC", None, 170001, None),
            ("BV1zzzzzzzzz", None, None, None, "not a real BV id"),
            ("BV17x411w7K0", None, None, None, "a character that is not a symbol of BV ids"),
            ("", None, None, None, NOT_AN_ID),
            ("   ", None, None, None, NOT_AN_ID),
            ("-170001", None, None, None, NOT_AN_ID),
            ("9" * 1000, None, None, None, TOO_LARGE),
            ("BV17x411w7KC\0", None, None, None, NOT_AN_ID),
            ("av170001\0x", None, None, None, NOT_AN_ID),
            ("\0BV17x411w7KC", None, None, None, NOT_AN_ID),
            ("av" + "1" * 10_000_000, None, None, None, TOO_LARGE),
            (b"BV17x411w7KC", None, None, None, "a BLOB, not text"),
            (b"", None, None, None, "a BLOB, not text"),
        ]
        for value, encoded, decoded, parsed, problem in cases:
            with self.subTest(value=value if not isinstance(value, str) or len(value) < 100 else value[:20] + "..."):
                row = self.db.execute("SELECT bvid_encode(?1), bvid_decode(?1), bvid_parse(?1), bvid_problem(?1)",
                                      (value,)).fetchone()
                self.assertEqual(row, (encoded, decoded, parsed, problem))

    def test_results_are_integer_or_text(self):
        row = self.db.execute("SELECT typeof(bvid_encode(1)), typeof(bvid_decode('BV1xx411c7mQ')), "
                              "typeof(bvid_parse('1')), typeof(bvid_problem('x')), "
                              "typeof(bvid_convert_text(1))").fetchone()
        self.assertEqual(row, ("text", "integer", "integer", "text", "text"))

    def test_convert_text(self):
        # text, to (absent when None in the third column is False), expected
        cases = [
            ("视频BV17x411w7KC很好", (), "视频av170001很好"),
            ("(av170001) BV1xx411c7mD", ("bv",), "(BV17x411w7KC) BV1xx411c7mD"),
            ("(av170001) BV1xx411c7mD", ("BV",), "(BV17x411w7KC) BV1xx411c7mD"),
            ("see av170001.", ("av",), "see av170001."),
            ("BV17x411w7KC av2", ("Av",), "av170001 av2"),
            ("a\0av170001\0b\0", (), "a\0BV17x411w7KC\0b\0"),
            ("", (), ""),
            ("no ids", (), "no ids"),
            (170001, (), "170001"),
            (170001.0, (), "170001.0"),
            (b"av170001", (), None),
            (None, (), None),
            (None, ("bv",), None),
            ("av170001", (None,), None),
        ]
        for text, to, expected in cases:
            with self.subTest(text=text, to=to):
                placeholders = ", ".join("?" * (1 + len(to)))
                self.assertEqual(self.one(f"SELECT bvid_convert_text({placeholders})", text, *to), expected)

    def test_convert_long_text_in_pieces(self):
        # 9 MB: identifiers fall across every boundary of the pieces the
        # extension feeds the rewriter.
        count = 1_000_000
        self.assertEqual(self.one("SELECT bvid_convert_text(?)", "av170001 " * count), "BV17x411w7KC " * count)
        self.assertEqual(self.one("SELECT bvid_convert_text(?)", "BV17x411w7KC\n" * count), "av170001\n" * count)

    def test_wrong_target_is_an_error(self):
        for to in ("x", "avv", "", 1, b"bv"):
            with self.subTest(to=to):
                with self.assertRaisesRegex(sqlite3.OperationalError, "must be 'av' or 'bv'"):
                    self.one("SELECT bvid_convert_text('av1', ?)", to)

    def test_result_over_the_length_limit(self):
        self.db.setlimit(sqlite3.SQLITE_LIMIT_LENGTH, 1000)
        self.assertEqual(self.one("SELECT length(bvid_convert_text(?))", "av11 " * 76), 988)
        with self.assertRaisesRegex(sqlite3.DataError, "too big"):
            self.one("SELECT bvid_convert_text(?)", "av11 " * 77)

    def test_argument_counts(self):
        for sql in ("SELECT bvid_encode()", "SELECT bvid_decode(1, 2)", "SELECT bvid_convert_text('a', 'bv', 3)"):
            with self.subTest(sql=sql):
                with self.assertRaisesRegex(sqlite3.OperationalError, "wrong number of arguments"):
                    self.one(sql)


class Tables(unittest.TestCase):
    ROWS = 1_000_000
    STEP = MAX_AV // ROWS  # the numbers spread over the whole range

    def setUp(self):
        self.db = connect()
        self.db.execute("PRAGMA trusted_schema = OFF")  # schema use needs innocuous functions

    def test_update_over_a_million_rows_with_bad_rows(self):
        db = self.db
        db.execute("CREATE TABLE videos(aid, bv TEXT)")
        db.execute(f"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {self.ROWS - 1}) "
                   f"INSERT INTO videos(aid) SELECT i * {self.STEP} + i % 7 FROM n")
        db.execute(f"DELETE FROM videos WHERE aid IN ({', '.join(str(av) for av, _ in KNOWN_PAIRS)})")
        db.executemany("INSERT INTO videos(aid) VALUES (?)", [(av,) for av, _ in KNOWN_PAIRS])
        bad = [None, -5, MAX_AV + 1, "not an id", b"\x00", 1.5, "BV17x411w7KC"]
        db.executemany("INSERT INTO videos(aid) VALUES (?)", [(value,) for value in bad])
        rows = db.execute("SELECT count(*) FROM videos").fetchone()[0] - len(bad)
        db.execute("UPDATE videos SET bv = bvid_encode(aid)")
        self.assertEqual(db.execute("SELECT count(*) FROM videos WHERE bv IS NULL").fetchone()[0], len(bad))
        wrong = db.execute("SELECT count(*) FROM videos WHERE bv IS NOT NULL AND bvid_decode(bv) IS NOT aid").fetchone()
        self.assertEqual(wrong[0], 0)
        self.assertEqual(db.execute("SELECT count(DISTINCT bv) FROM videos").fetchone()[0], rows)
        self.assertGreaterEqual(rows, self.ROWS)
        for av, bv in KNOWN_PAIRS:  # among the million rows, each gets its known id
            self.assertEqual(db.execute("SELECT bv FROM videos WHERE aid = ?", (av,)).fetchall(), [(bv,)])

    def test_known_pairs_table_with_index(self):
        db = self.db
        db.execute("CREATE TABLE pairs(aid INTEGER, bv TEXT)")
        db.executemany("INSERT INTO pairs VALUES (?, ?)", KNOWN_PAIRS)
        db.execute("CREATE INDEX pairs_by_av ON pairs(bvid_decode(bv))")
        plan = db.execute("EXPLAIN QUERY PLAN SELECT aid FROM pairs WHERE bvid_decode(bv) = ?", (170001,)).fetchall()
        self.assertIn("USING INDEX pairs_by_av", " ".join(row[-1] for row in plan))
        for av, bv in KNOWN_PAIRS:
            with self.subTest(av=av):
                self.assertEqual(db.execute("SELECT bv FROM pairs WHERE bvid_decode(bv) = ?", (av,)).fetchall(),
                                 [(bv,)])

    def test_generated_column_and_check_constraint(self):
        db = self.db
        db.execute("CREATE TABLE videos(bv TEXT CHECK (bvid_decode(bv) IS NOT NULL), "
                   "aid INTEGER GENERATED ALWAYS AS (bvid_decode(bv)) STORED, "
                   "link TEXT GENERATED ALWAYS AS (bvid_convert_text('/video/av' || aid, 'bv')) VIRTUAL)")
        db.executemany("INSERT INTO videos(bv) VALUES (?)", [(bv,) for _, bv in KNOWN_PAIRS])
        self.assertEqual(db.execute("SELECT aid, bv FROM videos ORDER BY rowid").fetchall(),
                         [(av, bv) for av, bv in KNOWN_PAIRS])
        self.assertEqual(db.execute("SELECT link FROM videos WHERE aid = 170001").fetchone(), ("/video/BV17x411w7KC",))
        for bad in ("BV1zzzzzzzzz", None, 170001):
            with self.subTest(bad=bad):
                with self.assertRaisesRegex(sqlite3.IntegrityError, "CHECK constraint failed"):
                    db.execute("INSERT INTO videos(bv) VALUES (?)", (bad,))

    def test_view_with_trusted_schema_off(self):
        self.db.execute("CREATE VIEW ids AS SELECT bvid_encode(value) AS bv FROM json_each('[170001, -1]')")
        self.assertEqual(self.db.execute("SELECT bv FROM ids").fetchall(), [("BV17x411w7KC",), (None,)])


# Loads the extension in a process of its own, with BVID_IMPLEMENTATION set
# (the choice holds for the whole process), and prints the results of the
# SQL given on standard input as JSON, or the load's error.
LOAD_AND_RUN = """
import json, sqlite3, sys
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
try:
    db.load_extension(sys.argv[1])
except sqlite3.OperationalError as error:
    print(json.dumps({"error": str(error)}))
    sys.exit(0)
print(json.dumps({"rows": db.execute(sys.stdin.read(), json.loads(sys.argv[2])).fetchall()}))
"""


def load_with(implementation, sql="SELECT 1", parameters=()):
    environment = {**os.environ, "BVID_IMPLEMENTATION": implementation}
    run = subprocess.run([sys.executable, "-c", LOAD_AND_RUN, EXTENSION, json.dumps(list(parameters))], input=sql,
                         capture_output=True, text=True, env=environment, timeout=600)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


class Implementations(unittest.TestCase):
    def available(self):
        error = load_with("none such")["error"]
        return re.search(r"\(available here: ([a-z0-9, ]+)\)$", error).group(1).split(", ")

    def test_a_name_it_cannot_use_fails_the_load_and_lists_the_names(self):
        available = self.available()
        self.assertEqual(available[-1], "fallback")
        not_here = [name for name in ("avx512", "avx2", "neon", "fallback") if name not in available]
        for name in ["avx3", "AVX2", " fallback", *not_here]:
            with self.subTest(name=name):
                error = load_with(name)["error"]
                self.assertIn("bvid: BVID_IMPLEMENTATION: ", error)
                self.assertIn(f'"{name}"', error)
                self.assertTrue(error.endswith(f"(available here: {', '.join(available)})"), error)

    def test_each_name_is_used_and_gives_the_same_results(self):
        values = [av for av, _ in KNOWN_PAIRS] + [bv for _, bv in KNOWN_PAIRS]
        values += [0, MAX_AV, MAX_AV + 1, -1, "BV1zzzzzzzzz", "bv17x411w7KC", "av170001", "x", None, 2.0, 1.5]
        values += [(MAX_AV // 997) * k for k in range(997)]
        sql = ("SELECT bvid_implementation(), json_group_array(json_array(bvid_encode(value), bvid_decode(value), "
               "bvid_parse(value), bvid_problem(value), bvid_convert_text(CAST(value AS TEXT) || ' av' || value))) "
               "FROM (SELECT value FROM json_each(?))")
        results = {}
        for name in self.available() + [""]:
            with self.subTest(name=name):
                [(used, rows)] = load_with(name, sql, [json.dumps(values)])["rows"]
                self.assertEqual(used, name or self.available()[0])
                results[name] = json.loads(rows)
        reference = results["fallback"]
        self.assertEqual(reference[0][0], KNOWN_PAIRS[0][1])
        for name, rows in results.items():
            self.assertEqual(rows, reference, name)


if __name__ == "__main__":
    KNOWN_PAIRS = read_known_pairs(sys.argv[1])
    EXTENSION = sys.argv[2] if len(sys.argv) > 2 else ""
    if not EXTENSION:
        print("the extension was not built (no libsqlite3-dev): skipped")
        sys.exit(SKIPPED)
    if not hasattr(sqlite3.Connection, "enable_load_extension"):
        print("this Python's sqlite3 module cannot load extensions: skipped")
        sys.exit(SKIPPED)
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
