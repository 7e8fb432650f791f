#include "id_text.h"

#include "python_text.h"

namespace bvid_python {

namespace {

// bvconv's reason, with the character and where it stands for a character
// that is no symbol (counted in characters, as Python indexes a str).
std::string reason(std::string_view utf8, const bvid::Parsed& parsed) {
    std::string text(bvid::describe(parsed.problem));
    if (parsed.problem == bvid::Problem::not_a_symbol && parsed.bad_offset < utf8.size())
        text += " (" + shown_character(utf8, parsed.bad_offset) + " at index " +
                std::to_string(character_index(utf8, parsed.bad_offset)) + ")";
    return text;
}

}  // namespace

std::string decode_failure(std::string_view utf8) {
    const bvid::Parsed parsed = bvid::parse(utf8);
    std::string why;
    if (parsed.problem != bvid::Problem::none)
        why = reason(utf8, parsed);
    else if (parsed.form == bvid::Form::av)
        why = "an AV number, not a BV id";
    else if (parsed.form == bvid::Form::bv)
        why = "not a BV id alone (white space or a link around it; bvid.parse reads those)";
    else
        why = "not a BV id";
    return shown(utf8) + ": " + why;
}

std::string parse_failure(std::string_view utf8, const bvid::Parsed& parsed) {
    if (parsed.form == bvid::Form::blank && parsed.problem == bvid::Problem::none)
        return shown(utf8) + ": nothing but white space";
    return shown(utf8) + ": " + reason(utf8, parsed);
}

}  // namespace bvid_python
