// One field of each record of a table (TSV, CSV) converted as line mode
// converts a line, every other byte kept.
#pragma once

#include <cstddef>

#include "bvid/parse.h"
#include "inputs.h"
#include "messages.h"
#include "output_buffer.h"

namespace bvconv {

struct FieldFormat {
    std::size_t field = 1;  // counted from 1
    char delimiter = '\t';
    // A field that starts with '"' runs to the matching '"' ("" inside is
    // one quote), over delimiters and line ends: RFC 4180. Off for tabs,
    // whose files (text/tab-separated-values) have no quoting.
    bool quoting = false;
    bool header = false;  // the first record is copied as it is
    bvid::Target target = bvid::Target::other;
};

// The room an OutputBuffer for convert_fields needs beyond its flush size.
inline constexpr std::size_t field_output_slack = 4096;

// The longest field that is read as a whole: a longer one cannot hold an
// identifier, and is reported and copied without being held in memory.
inline constexpr std::size_t max_field_length = 64 * 1024;

// Converts the field of each record read from fd, in constant memory
// whatever the length of a record. A field that does not convert is
// reported, naming the line its record starts on, and kept as it is; a
// blank one is kept without a message. Records end at LF (a CR before it is
// kept with the record). What is converted is written out before each wait
// for more input.
InputResult convert_fields(int fd, const FieldFormat& format, OutputBuffer& out, Messages& messages);

}  // namespace bvconv
