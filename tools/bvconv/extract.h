// Only the identifiers of running text, one a line, as line mode writes them.
#pragma once

#include <string_view>

#include "bvid/parse.h"
#include "bvid/text.h"
#include "inputs.h"
#include "messages.h"
#include "output_buffer.h"

namespace bvconv {

struct ExtractFormat {
    bvid::Target target = bvid::Target::other;  // other: the form each id was written in
    bool both_forms = false;                    // "AV170001<TAB>BV17x411w7KC"
    bool with_position = false;                 // "NAME:OFFSET:" first
    bvid::TextEncoding encoding = bvid::TextEncoding::utf8;
};

// The room an OutputBuffer for extract_stream needs beyond its flush size.
inline constexpr std::size_t extract_output_slack = 4096;

// Writes each identifier of the text read from fd (named `name` in
// positions), in constant memory, however long the text. What is found is
// written out before each wait for more input.
InputResult extract_stream(int fd, std::string_view name, const ExtractFormat& format, OutputBuffer& out,
                           Messages& messages);

}  // namespace bvconv
