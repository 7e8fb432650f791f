#include "value_reading.h"

#include <bvid/id51.h>

#include <cmath>

namespace bvid_sqlite {
namespace {

Reading identifier(bvid::Form form, std::uint64_t av) noexcept { return {Outcome::identifier, form, av, {}}; }

Reading no_identifier(std::string_view problem) noexcept {
    return {Outcome::no_identifier, bvid::Form::blank, 0, problem};
}

Reading no_identifier(bvid::Problem problem) noexcept { return no_identifier(bvid::describe(problem)); }

Reading read_integer(sqlite3_int64 number) noexcept {
    if (number < 0) return no_identifier(bvid::Problem::not_an_identifier);
    if (static_cast<std::uint64_t>(number) > bvid::max_av) return no_identifier(bvid::Problem::number_too_large);
    return identifier(bvid::Form::av, static_cast<std::uint64_t>(number));
}

// A REAL counts when it is a whole number: 170001.0 is AV 170001, as
// 170001.0 = 170001 holds in SQL; 1.5 and -1.0 are no AV numbers.
Reading read_real(double number) noexcept {
    if (!(number >= 0) || std::floor(number) != number) return no_identifier(bvid::Problem::not_an_identifier);
    if (number > static_cast<double>(bvid::max_av)) return no_identifier(bvid::Problem::number_too_large);
    return identifier(bvid::Form::av, static_cast<std::uint64_t>(number));
}

Reading read_text(sqlite3_value* value) noexcept {
    const unsigned char* text = sqlite3_value_text(value);
    if (text == nullptr) return {Outcome::out_of_memory, bvid::Form::blank, 0, {}};
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    const bvid::Parsed parsed = bvid::parse({reinterpret_cast<const char*>(text), size});
    if (parsed.problem != bvid::Problem::none) return no_identifier(parsed.problem);
    if (parsed.form == bvid::Form::blank) return no_identifier(bvid::Problem::not_an_identifier);
    return identifier(parsed.form, parsed.av);
}

}  // namespace

Reading read_identifier(sqlite3_value* value) noexcept {
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return read_integer(sqlite3_value_int64(value));
        case SQLITE_FLOAT:
            return read_real(sqlite3_value_double(value));
        case SQLITE_TEXT:
            return read_text(value);
        default:  // a BLOB (NULL is the caller's)
            return no_identifier("a BLOB, not text");
    }
}

}  // namespace bvid_sqlite
