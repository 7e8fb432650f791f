// Texts read as ids: a BV id alone (decode) or any form bvconv reads (parse),
// and why a text is neither. The reasons are bvconv's.
#pragma once

#include <string>
#include <string_view>

#include "bvid/parse.h"

namespace bvid_python {

// Why a text is no BV id, with the text: "'BV1zzzzzzzzz': not a real BV id".
[[nodiscard]] std::string decode_failure(std::string_view utf8);

// Why a text parses to no AV number, with the text.
[[nodiscard]] std::string parse_failure(std::string_view utf8, const bvid::Parsed& parsed);

}  // namespace bvid_python
