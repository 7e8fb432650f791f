/*
 * Turns the argument list into an Options value or a message about a usage error, and holds the
 * help text. parse_options goes through the arguments once, splits options into name and value,
 * and hands a value to a small reader that checks and stores it. Options that select a mode pass
 * through choose_mode, which settles conflicts as they come. Whether an option fits the mode is
 * left to check_combination after the loop, so "--header --field=2" and "--field=2 --header" are
 * equally good. The first error ends the parsing and can leave Options half filled.
 */
#include "options.h"

#include "messages.h"
#include "platform/ascii.h"
#include "text_encodings.h"

namespace bvconv {

// The extern declaration in options.h has to be seen before this definition: a const at namespace
// scope is otherwise local to its source file, and other files using usage_text would not link.
// The text is written by hand, so a change to an option name, an accepted value or a default needs
// the same change here.
const std::string_view usage_text =
    "Usage: bvconv [OPTION]... [ID]...\n"
    "       bvconv --text [OPTION]... [FILE]...\n"
    "       bvconv --in-place [OPTION]... FILE...\n"
    "       bvconv --extract [OPTION]... [FILE]...\n"
    "       bvconv --field=N [--delimiter=C] [--header] [OPTION]... [FILE]...\n"
    "Convert AV numbers to BV ids and BV ids to AV numbers.\n"
    "\n"
    "Line mode (the default). Each ID, or with no ID each line of standard\n"
    "input, may be an AV number (170001, av170001, AV170001), a BV id\n"
    "(BV17x411w7KC, bv17x411w7KC) or a link to a video page holding one\n"
    "(https://www.bilibili.com/video/BV17x411w7KC/?p=2). Arguments are IDs, never\n"
    "file names: use --text FILE to rewrite a file. Each gives one output\n"
    "line: the BV id of an AV number, \"AV\" and the number of a BV id, an\n"
    "empty line for a blank line. A UTF-8 byte-order mark at the start of\n"
    "standard input is skipped. For input that cannot be converted, an empty\n"
    "ID included, the output line is empty and a message on standard error\n"
    "gives the line (or argument) number and the reason. Lines longer than\n"
    "65536 bytes are reported as too long.\n"
    "\n"
    "Text mode (--text). Each FILE, or standard input without one (\"-\" is\n"
    "standard input), is running text: posts, chat logs, Markdown, HTML, CSV,\n"
    "subtitles. Every identifier is converted where it stands and every other\n"
    "byte is copied unchanged; each file is a text of its own. An identifier is\n"
    "\"av\" and a number of two or more digits without a leading 0 (either letter\n"
    "in either case; AV1, av01 and libaom-av1 stay), or \"BV\" (either case), \"1\"\n"
    "and nine symbols that form a real id, with no ASCII letter or digit right\n"
    "before or after it. A BV id becomes \"av\" and its number, the form of the\n"
    "site's own links; an AV number becomes its BV id. A BV id right after\n"
    "\"bvid=\" stays, whatever --to says (the player takes nothing else there);\n"
    "JSON such as {\"bvid\":\"BV17x411w7KC\"} is rewritten like any text, so\n"
    "use --to=bv to keep BV ids. Bare numbers, AV numbers above\n"
    "2251799813685247 and BV-shaped words that are no real id stay.\n"
    "\n"
    "Options:\n"
    "  --text             rewrite running text from each FILE (or standard\n"
    "                     input) to standard output\n"
    "  -i, --in-place     rewrite each FILE where it is, as --text would: through\n"
    "                     a new file in the same folder, flushed to disk, then\n"
    "                     renamed over it; the mode is kept, a symbolic link\n"
    "                     stays a link, and a file with nothing to convert is\n"
    "                     left untouched\n"
    "  -o, --extract      write only the identifiers found in the text, one a\n"
    "                     line, as line mode writes them (AV170001, BV17x411w7KC):\n"
    "                     in the form they were written in, or as --to says\n"
    "  --with-position    with --extract: start each line with the file name\n"
    "                     (\"-\" for standard input), ':', the byte offset, ':'\n"
    "  --field=N          convert field N (from 1) of each record of a table, as\n"
    "                     line mode converts a line; every other byte stays\n"
    "  --delimiter=C      the byte between fields for --field: a tab by default;\n"
    "                     with ',' (or any other byte) fields may be quoted as in\n"
    "                     CSV (RFC 4180: \"a,b\", \"a\"\"b\", line ends inside quotes)\n"
    "  --header           with --field: leave the first record as it is\n"
    "  --to=bv, --to=av   convert to this form only. In text mode identifiers\n"
    "                     already in it are left alone; in line mode, --field\n"
    "                     and --extract every id becomes it, written canonically\n"
    "                     (bv17x411w7KC gives BV17x411w7KC, AV00170001 gives\n"
    "                     AV170001)\n"
    "  --to=both          with --extract: each id as \"AV\", the number, a tab and\n"
    "                     the BV id\n"
    "  --encoding=NAME    the character set of the text (of text mode's input,\n"
    "                     and of what messages show): utf-8 (utf8); gbk (cp936,\n"
    "                     gb2312, gb18030); big5 (cp950, big5-hkscs); shift_jis\n"
    "                     (sjis, cp932); uhc (cp949, euc-kr). Case, '-' and '_'\n"
    "                     do not matter. A multi-byte character is one\n"
    "                     character, even when its second byte looks like a\n"
    "                     letter (Big5's \"丁\" is A4 42, \"B\"). Default: the\n"
    "                     locale's character set (LC_ALL, LC_CTYPE, LANG; on\n"
    "                     Windows, the ANSI code page) when it is one of these,\n"
    "                     else utf-8, also with no locale set\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and the library's implementation in\n"
    "                     use, and exit; BVID_IMPLEMENTATION=NAME in the\n"
    "                     environment chooses one of those it lists\n"
    "  --                 treat every later argument as an ID or FILE\n"
    "\n"
    "Examples:\n"
    "  bvconv av170001 BV1aPPTfmvQq     prints BV17x411w7KC and AV2251799813685247\n"
    "  bvconv --to=av < ids.txt         every line as \"AV\" and its number\n"
    "  echo 'see [BV17x411w7KC] and av170001.' | bvconv --text\n"
    "                                   prints see [av170001] and BV17x411w7KC.\n"
    "  bvconv --text --to=bv notes.md > notes-bv.md\n"
    "                                   every AV number in the notes as a BV id\n"
    "  bvconv -i --to=bv *.md           the same, in each file itself\n"
    "  bvconv -o --to=both page.html    the ids of a page, as AV<TAB>BV\n"
    "  bvconv -o --with-position *.md   where each id stands, as FILE:OFFSET:ID\n"
    "  bvconv --field=2 --delimiter=, --header videos.csv\n"
    "                                   column 2 of a CSV file converted\n"
    "  bvconv --text --encoding=gbk < gbk.txt\n"
    "                                   text in GBK, whatever the locale says\n"
    "\n"
    "Exit status: line mode and --field 0 if everything converted, 1 if\n"
    "anything did not; text modes 0. Any mode: 1 when an input could not be\n"
    "read (the other FILEs are still done) or the output written; 2 for a\n"
    "usage error. Standard input and output may not be the same file, nor a\n"
    "FILE the output.\n";

namespace {

// Takes the value in either case, so --to=BV equals --to=bv. Other words give false, as does the
// empty value of "--to=".
bool read_target(std::string_view value, Options& options) {
    // Cleared first so that a later --to replaces an earlier --to=both: after "--to=both --to=av"
    // the --extract that "both" needs is no longer required. "both" itself leaves target as it
    // was.
    options.both_forms = false;
    if (platform::equal_ignoring_case(value, "bv"))
        options.target = bvid::Target::bv;
    else if (platform::equal_ignoring_case(value, "av"))
        options.target = bvid::Target::av;
    else if (platform::equal_ignoring_case(value, "both"))
        options.both_forms = true;
    else
        return false;
    return true;
}

// Reads a plain decimal number, without sign or spaces. Nine digits at most keep the value at or
// below 999999999, which fits a 32-bit size_t, so the sum in the loop cannot overflow. Leading
// zeros count towards the nine.
bool read_field(std::string_view value, std::size_t& field) {
    if (value.empty() || value.size() > 9) return false;
    field = 0;
    // "12" takes field through 0, 1 and 12. "1x" stops with 1 already stored, so field is
    // meaningful only when the result is true.
    for (const char c : value) {
        if (c < '0' || c > '9') return false;
        field = field * 10 + static_cast<std::size_t>(c - '0');
    }
    // "0" and "000" pass the digit check and are refused here, because fields count from 1.
    return field > 0;
}

// One byte that cannot be part of a line end or a quoted field.
bool read_delimiter(std::string_view value, char& delimiter) {
    // The size is in bytes, so a character that UTF-8 writes in several bytes is refused, and so
    // is the empty value of "--delimiter=". This test also has to come first for value[0] to
    // exist.
    if (value.size() != 1 || value[0] == '"' || value[0] == '\n' || value[0] == '\r') return false;
    delimiter = value[0];
    return true;
}

// An empty optional already means that no --encoding was given, so an unknown name must be
// reported through the result; otherwise a misspelt name would quietly select the system's
// character set.
bool read_encoding(std::string_view value, std::optional<bvid::TextEncoding>& encoding) {
    encoding = text_encoding_named(value);
    return encoding.has_value();
}

// Puts a piece of the command line in quotes for an error message. It is shown in the system's
// character set, not the one from --encoding, which may stand later on the command line or be the
// value at fault.
std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result += shown(text, system_text_encoding());
    result += '"';
    return result;
}

// The mode an option chooses; a second, different one is a usage error.
// --in-place and --extract imply --text, which may also be given.
bool choose_mode(Options& options, Mode mode, std::string_view name, std::string_view& chosen_by, std::string& error) {
    // chosen_by is empty until a first mode option is seen. It is needed beside options.mode,
    // whose default, lines, cannot tell "nothing chosen yet" from a choice.
    const auto implies_text = [](Mode m) { return m == Mode::in_place || m == Mode::extract; };
    // "--text -i": the more specific mode takes over from text. Setting it here makes the conflict
    // test below see equal modes and let the option through.
    if (!chosen_by.empty() && options.mode == Mode::text && implies_text(mode)) options.mode = mode;
    // "-i --text": the mode stays in_place, and chosen_by keeps naming -i, so a later conflict or
    // a missing FILE is reported under the option that really decided.
    if (!chosen_by.empty() && mode == Mode::text && implies_text(options.mode)) return true;
    // Reached with a real conflict, such as "-i -o" or "--text --field=2", or with a repeated
    // mode, which passes. The message gives both options, in the order they came.
    if (!chosen_by.empty() && options.mode != mode) {
        error = std::string(chosen_by) + " and " + std::string(name) + " cannot be used together";
        return false;
    }
    options.mode = mode;
    chosen_by = name;
    return true;
}

// The options that belong to one mode, given without it.
bool check_combination(const Options& options, std::string_view mode_name, bool delimiter_given, std::string& error) {
    // Tests one option against the one mode it belongs to and writes the message itself. The chain
    // of || below stops at the first failure, so error describes the first mismatch in that order.
    const auto needs = [&](bool given, std::string_view option, Mode mode, std::string_view mode_option) {
        if (given && options.mode != mode) {
            error = std::string(option) + " needs " + std::string(mode_option);
            return false;
        }
        return true;
    };
    if (!needs(options.with_position, "--with-position", Mode::extract, "--extract") ||
        !needs(options.both_forms, "--to=both", Mode::extract, "--extract") ||
        !needs(delimiter_given, "--delimiter", Mode::field, "--field") ||
        !needs(options.header, "--header", Mode::field, "--field"))
        return false;
    // Help and version need no FILE, so "--help -i" is accepted. The mode checks above come
    // earlier and still apply: "--help --header" is an error.
    if (options.help || options.version) return true;
    // Of the modes, in_place alone insists on a FILE here. An empty list is accepted for the
    // others.
    if (options.mode == Mode::in_place && options.ids.empty()) {
        error = std::string(mode_name) + " needs at least one FILE";
        return false;
    }
    return true;
}

}  // namespace

// Nothing is reset on entry, so options should come in with its defaults. The views put into
// options.ids refer to the caller's argument text, which has to outlive options.
bool parse_options(const std::vector<std::string_view>& args, Options& options, std::string& error) {
    bool options_done = false;
    // Kept apart from options.delimiter because a tab given explicitly looks the same as the
    // default tab, yet still needs --field.
    bool delimiter_given = false;
    std::string_view mode_name;  // the option that chose the mode
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty argument and a lone "-" are too short to be options and go to ids, like
        // everything after "--".
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            options.ids.push_back(arg);
            continue;
        }
        // --name=value, or --name value for the options that take one.
        const std::size_t equals = arg.find('=');
        // Without '=' the position is npos and name is the whole argument. The split is at the
        // first '=', so "--delimiter==" gives the value "=".
        const std::string_view name = arg.substr(0, equals);
        const bool takes_value = name == "--to" || name == "--encoding" || name == "--field" || name == "--delimiter";
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
            // From here on an option without a value has arg equal to name, which is why the
            // comparisons below can use arg for those options.
            if (!takes_value) {
                error = "option " + quoted(name) + " takes no value";
                return false;
            }
        } else if (takes_value) {
            if (i + 1 == args.size()) {
                error = "option " + quoted(name) + " needs a value";
                return false;
            }
            // Takes the next argument whatever it looks like: in "--to --help" the value is
            // "--help", which read_target then refuses. Advancing i keeps the loop from reading it
            // again as an option or ID.
            value = args[++i];
        }
        bool chose = true;
        if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help and --version, so a mistake later on the command line
            // is still reported.
            options.help = true;
        } else if (arg == "--version" || arg == "-V") {
            options.version = true;
        } else if (arg == "--text") {
            chose = choose_mode(options, Mode::text, "--text", mode_name, error);
        } else if (arg == "--in-place" || arg == "-i") {
            // Passes arg rather than a fixed name, so that messages repeat the spelling the user
            // chose, -i or --in-place.
            chose = choose_mode(options, Mode::in_place, arg, mode_name, error);
        } else if (arg == "--extract" || arg == "-o") {
            chose = choose_mode(options, Mode::extract, arg, mode_name, error);
        } else if (arg == "--with-position") {
            options.with_position = true;
        } else if (arg == "--header") {
            options.header = true;
        } else if (name == "--field") {
            // A repeated --field is no conflict, as the mode is the same; the last number counts.
            if (!read_field(value, options.field)) {
                error = "--field takes a field number from 1, not " + quoted(value);
                return false;
            }
            chose = choose_mode(options, Mode::field, "--field", mode_name, error);
        } else if (name == "--delimiter") {
            if (!read_delimiter(value, options.delimiter)) {
                error = "--delimiter takes one byte other than '\"', CR and LF, not " + quoted(value);
                return false;
            }
            delimiter_given = true;
        } else if (name == "--to") {
            if (!read_target(value, options)) {
                error = "--to takes bv, av or both, not " + quoted(value);
                return false;
            }
        } else if (name == "--encoding") {
            if (!read_encoding(value, options.encoding)) {
                error = "--encoding takes a character set named in --help, not " + quoted(value);
                return false;
            }
        } else {
            error = "unknown option " + quoted(arg);
            return false;
        }
        // choose_mode has already written the message.
        if (!chose) return false;
    }
    return check_combination(options, mode_name, delimiter_given, error);
}

}  // namespace bvconv
