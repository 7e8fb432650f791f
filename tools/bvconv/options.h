// bvconv's command line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/parse.h"
#include "bvid/text.h"

namespace bvconv {

enum class Mode {
    lines,     // each argument or input line is one identifier
    text,      // running text, to standard output
    in_place,  // running text, each file rewritten where it is
    extract,   // only the identifiers of running text, one a line
    field,     // one field of each record of a table
};

struct Options {
    Mode mode = Mode::lines;
    bvid::Target target = bvid::Target::other;
    bool both_forms = false;                     // --to=both: "AV<TAB>BV" (extract only)
    std::optional<bvid::TextEncoding> encoding;  // none given: the system's
    bool with_position = false;                  // extract: "FILE:OFFSET:" before each id
    std::size_t field = 0;                       // field mode: the field, counted from 1
    char delimiter = '\t';                       // field mode
    bool header = false;                         // field mode: the first record stays
    bool help = false;
    bool version = false;
    std::vector<std::string_view> ids;  // line mode's IDs, or every other mode's FILEs
};

extern const std::string_view usage_text;

// Reads the arguments after the program name. False, with a message for
// the user, when they are not a valid command line.
[[nodiscard]] bool parse_options(const std::vector<std::string_view>& args, Options& options, std::string& error);

}  // namespace bvconv
