// Running text through the library's rewriter into memory SQLite owns.
#pragma once

#include <bvid/parse.h>

#include <cstddef>
#include <string_view>

#include "sqlite_api.h"

namespace bvid_sqlite {

// Makes the text (UTF-8, NUL bytes allowed) with every identifier converted
// the function's result. Memory grows with the result, not with the worst
// case; a result longer than SQLite's length limit is SQLite's "string or
// blob too big" error, memory running out its "out of memory".
void set_converted_text(sqlite3_context* context, std::string_view text, bvid::Target target) noexcept;

}  // namespace bvid_sqlite
