// The character set of the system's text, for reading running text when no
// --encoding is given.
#pragma once

#include <string_view>

#include "bvid/text.h"

namespace bvconv {

// GBK when the name of a character set means GBK or one of its relatives
// (GBK, GB2312, GB18030, in any case and with or without a hyphen);
// UTF-8 for anything else.
[[nodiscard]] bvid::TextEncoding encoding_named(std::string_view charset) noexcept;

// POSIX: the character set of the locale that the environment names
// (LC_ALL, LC_CTYPE, LANG). When that locale is not installed, the
// character set part of its name ("zh_CN.GBK"). Windows: GBK when the ANSI
// code page is 936. UTF-8 otherwise.
[[nodiscard]] bvid::TextEncoding system_encoding() noexcept;

}  // namespace bvconv
