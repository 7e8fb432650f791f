/*
 * Reads a tab-separated table of test cases into memory, one TextCase for each row that is neither
 * empty nor a comment. A row is cut at its raw tabs first and the escapes in its cells are decoded
 * afterwards, so an escaped tab can stand inside a cell. A cell that cannot be read ends the whole
 * read with an exception giving file and line, and no partial list is returned.
 */
#include "text_cases.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

namespace text_cases {

namespace {

// Being noreturn lets target_named end in a call to this without a return statement after it.
[[noreturn]] void malformed(int line, const std::string& why) {
    throw std::runtime_error(std::string(TEXT_CASES_FILE) + ":" + std::to_string(line) + ": " + why);
}

// Returns -1 for a character that is no hex digit; unescape tests for a negative value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(std::string_view cell, int line) {
    std::string bytes;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            bytes += cell[i];
            continue;
        }
        // The increment steps onto the character after the backslash, and the check keeps the
        // switch from reading past the cell.
        if (++i == cell.size()) malformed(line, "a backslash at the end of a cell");
        switch (cell[i]) {
            case 't':
                bytes += '\t';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case '0':
                bytes += '\0';
                break;
            case '\\':
                bytes += '\\';
                break;
            case 'x': {
                // A digit missing at the end of the cell counts as a bad one, so "\x4" fails like
                // "\xZZ". For "\xB0" the byte is 11 * 16 + 0 = 176, and i ends on the last digit
                // for the loop to step over.
                const int high = i + 1 < cell.size() ? hex_value(cell[i + 1]) : -1;
                const int low = i + 2 < cell.size() ? hex_value(cell[i + 2]) : -1;
                if (high < 0 || low < 0) malformed(line, "\\x without two hex digits");
                bytes += static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                malformed(line, std::string("unknown escape \\") + cell[i]);
        }
    }
    return bytes;
}

bvid::Target target_named(std::string_view name, int line) {
    if (name == "other") return bvid::Target::other;
    if (name == "bv") return bvid::Target::bv;
    if (name == "av") return bvid::Target::av;
    malformed(line, "unknown target " + std::string(name));
}

}  // namespace

const char* encoding_name(bvid::TextEncoding encoding) {
    switch (encoding) {
        case bvid::TextEncoding::utf8:
            return "utf-8";
        case bvid::TextEncoding::gbk:
            return "gbk";
        case bvid::TextEncoding::big5:
            return "big5";
        case bvid::TextEncoding::shift_jis:
            return "shift_jis";
        case bvid::TextEncoding::uhc:
            return "uhc";
    }
    return "?";
}

std::vector<TextCase> read_text_cases() {
    std::ifstream file(TEXT_CASES_FILE, std::ios::binary);
    if (!file) throw std::runtime_error(std::string("cannot read ") + TEXT_CASES_FILE);
    std::vector<TextCase> cases;
    std::string row;
    // Skipped rows are counted too, so that line matches the number an editor shows.
    for (int line = 1; std::getline(file, row); ++line) {
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string_view> cells;
        // The cells are views into row and hold only until the next getline; what is kept is
        // copied into c before that. Two tabs in a row give an empty cell.
        for (std::string_view rest = row;;) {
            const std::size_t tab = rest.find('\t');
            cells.push_back(rest.substr(0, tab));
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        if (cells.size() != 2 + encodings.size()) malformed(line, "not 7 cells");
        TextCase c;
        c.line = line;
        c.target = target_named(cells[0], line);
        c.text = unescape(cells[1], line);
        // A "~" in the first result cell therefore stands for the text itself, unchanged. The
        // comparison is with the raw cell, so a result that really is a tilde can be written
        // "\x7E".
        std::string previous = c.text;
        for (std::size_t i = 0; i < encodings.size(); ++i) {
            c.results[i] = cells[2 + i] == "~" ? previous : unescape(cells[2 + i], line);
            previous = c.results[i];
        }
        cases.push_back(std::move(c));
    }
    // An empty table would let a test that loops over the cases pass without checking anything.
    if (cases.empty()) throw std::runtime_error(std::string("no cases in ") + TEXT_CASES_FILE);
    return cases;
}

}  // namespace text_cases
