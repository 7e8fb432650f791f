// The SQL functions of the bvid extension and its entry point.
//
//     .load ./bvid_sqlite
//     SELECT bvid_encode(170001);           -- 'BV17x411w7KC'
//     SELECT bvid_decode('BV17x411w7KC');   -- 170001
//
// NULL in gives NULL out, and so does a value that is no identifier (as
// TRY_CAST does), so one bad row never stops a statement over a whole table;
// bvid_problem says what is wrong with it.
//
// BVID_IMPLEMENTATION=NAME in the environment of the program that loads the
// extension chooses the library's implementation, as for bvconv; a name it
// cannot use fails the load, with the names available.
// bvid_implementation() names the one in use.
#include <bvid/id51.h>
#include <bvid/implementation.h>
#include <bvid/parse.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "sqlite_api.h"
#include "text_conversion.h"
#include "value_reading.h"

SQLITE_EXTENSION_INIT1

namespace bvid_sqlite {
namespace {

// The argument read as an identifier; false when the function's result is
// already set (NULL, or SQLite's out-of-memory error).
bool read_argument(sqlite3_context* context, sqlite3_value* value, Reading& reading) noexcept {
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return false;
    }
    reading = read_identifier(value);
    if (reading.outcome == Outcome::out_of_memory) {
        sqlite3_result_error_nomem(context);
        return false;
    }
    return true;
}

void set_av(sqlite3_context* context, std::uint64_t av) noexcept {
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(av));  // at most max_av
}

// bvid_encode(aid): the BV id of an AV number (an INTEGER, a whole REAL, or
// text in any AV form) as TEXT.
void encode_function(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
    Reading reading;
    if (!read_argument(context, arguments[0], reading)) return;
    bvid::Id id;
    if (reading.outcome != Outcome::identifier || reading.form != bvid::Form::av || !bvid::encode(reading.av, id))
        return sqlite3_result_null(context);
    sqlite3_result_text(context, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

// bvid_decode(bv): the AV number of a BV id (or a link holding one) as INTEGER.
void decode_function(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
    Reading reading;
    if (!read_argument(context, arguments[0], reading)) return;
    if (reading.outcome != Outcome::identifier || reading.form != bvid::Form::bv) return sqlite3_result_null(context);
    set_av(context, reading.av);
}

// bvid_parse(text): the AV number of any identifier as INTEGER.
void parse_function(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
    Reading reading;
    if (!read_argument(context, arguments[0], reading)) return;
    if (reading.outcome != Outcome::identifier) return sqlite3_result_null(context);
    set_av(context, reading.av);
}

// bvid_problem(text): why bvid_parse gives NULL for a value that is not
// NULL, as TEXT; NULL when there is nothing wrong.
void problem_function(sqlite3_context* context, int, sqlite3_value** arguments) noexcept {
    Reading reading;
    if (!read_argument(context, arguments[0], reading)) return;
    if (reading.outcome == Outcome::identifier) return sqlite3_result_null(context);
    sqlite3_result_text(context, reading.problem.data(), static_cast<int>(reading.problem.size()), SQLITE_STATIC);
}

// The second argument of bvid_convert_text: 'av' or 'bv', in any case.
bool read_target(sqlite3_value* value, bvid::Target& target) noexcept {
    if (sqlite3_value_type(value) != SQLITE_TEXT || sqlite3_value_bytes(value) != 2) return false;
    const unsigned char* text = sqlite3_value_text(value);
    if (text == nullptr || (text[1] != 'v' && text[1] != 'V')) return false;
    if (text[0] == 'a' || text[0] == 'A')
        target = bvid::Target::av;
    else if (text[0] == 'b' || text[0] == 'B')
        target = bvid::Target::bv;
    else
        return false;
    return true;
}

// bvid_convert_text(text [, to]): the text with every identifier in it
// converted, or with to = 'av' or 'bv' only those of the other form, as TEXT.
// A BLOB is no text (NULL); a number is taken as its text.
void convert_text_function(sqlite3_context* context, int argument_count, sqlite3_value** arguments) noexcept {
    bvid::Target target = bvid::Target::other;
    if (argument_count == 2) {
        if (sqlite3_value_type(arguments[1]) == SQLITE_NULL) return sqlite3_result_null(context);
        if (!read_target(arguments[1], target))
            return sqlite3_result_error(context, "bvid_convert_text: the second argument must be 'av' or 'bv'", -1);
    }
    const int type = sqlite3_value_type(arguments[0]);
    if (type == SQLITE_NULL || type == SQLITE_BLOB) return sqlite3_result_null(context);
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    if (text == nullptr) return sqlite3_result_error_nomem(context);
    const auto size = static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]));
    set_converted_text(context, {reinterpret_cast<const char*>(text), size}, target);
}

void implementation_function(sqlite3_context* context, int, sqlite3_value**) noexcept {
    const std::string_view name = bvid::active_implementation();
    sqlite3_result_text(context, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
}

using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

struct FunctionEntry {
    const char* name;
    int argument_count;
    SqlFunction function;
};

constexpr FunctionEntry functions[] = {
    {"bvid_encode", 1, encode_function},
    {"bvid_decode", 1, decode_function},
    {"bvid_parse", 1, parse_function},
    {"bvid_problem", 1, problem_function},
    {"bvid_convert_text", 1, convert_text_function},
    {"bvid_convert_text", 2, convert_text_function},
    {"bvid_implementation", 0, implementation_function},
};

// Deterministic and free of side effects: usable in indexes, generated
// columns, CHECK constraints and views, also with trusted_schema off.
constexpr int function_flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;

int register_functions(sqlite3* db) noexcept {
    for (const FunctionEntry& entry : functions) {
        const int status = sqlite3_create_function_v2(db, entry.name, entry.argument_count, function_flags, nullptr,
                                                      entry.function, nullptr, nullptr, nullptr);
        if (status != SQLITE_OK) return status;
    }
    return SQLITE_OK;
}

// The implementation BVID_IMPLEMENTATION names, when it is set and not
// empty; false, with the library's reason and the names available here, for
// a name that is none or that this machine cannot run.
bool choose_implementation(std::string& error) {
    const char* const name = std::getenv("BVID_IMPLEMENTATION");
    if (name == nullptr || *name == '\0') return true;
    const bvid::ImplementationChoice choice = bvid::choose_implementation(name);
    if (!choice.chosen) error = "BVID_IMPLEMENTATION: " + choice.error;
    return choice.chosen;
}

}  // namespace
}  // namespace bvid_sqlite

#if defined(_WIN32)
#define BVID_SQLITE_ENTRY extern "C" __declspec(dllexport)
#else
#define BVID_SQLITE_ENTRY extern "C" __attribute__((visibility("default")))
#endif

// SQLite derives this name from the file name bvid_sqlite.so / .dll (the
// letters before the first dot, a leading "lib" dropped), so the file loads
// without naming its entry point.
BVID_SQLITE_ENTRY int sqlite3_bvidsqlite_init(sqlite3* db, char** error_message, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    try {
        std::string error;
        if (!bvid_sqlite::choose_implementation(error)) {
            if (error_message != nullptr) *error_message = sqlite3_mprintf("bvid: %s", error.c_str());
            return SQLITE_ERROR;
        }
    } catch (...) {  // out of memory for the message
        return SQLITE_NOMEM;
    }
    const int status = bvid_sqlite::register_functions(db);
    if (status != SQLITE_OK && error_message != nullptr)
        *error_message = sqlite3_mprintf("bvid: registering the SQL functions failed: %s", sqlite3_errstr(status));
    return status;
}
