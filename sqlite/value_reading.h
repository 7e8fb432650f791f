// An SQL value read as a video identifier, the way the extension's functions
// take their argument.
#pragma once

#include <bvid/parse.h>

#include <cstdint>
#include <string_view>

#include "sqlite_api.h"

namespace bvid_sqlite {

enum class Outcome {
    identifier,     // form and av hold it
    no_identifier,  // problem says why
    out_of_memory,  // SQLite could not give the value's text
};

struct Reading {
    Outcome outcome = Outcome::no_identifier;
    bvid::Form form = bvid::Form::blank;  // av or bv for an identifier
    std::uint64_t av = 0;
    std::string_view problem;  // a short English reason, for no_identifier
};

// Reads a value that is not NULL:
//   INTEGER: an AV number from 0 to bvid::max_av;
//   REAL: the same, when it holds a whole number (170001.0, not 1.5);
//   TEXT: any form bvid::parse reads (AV number, BV id, video link);
//   BLOB: never an identifier.
[[nodiscard]] Reading read_identifier(sqlite3_value* value) noexcept;

}  // namespace bvid_sqlite
