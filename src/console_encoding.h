// The encoding the console program writes in: GBK, unless the console is
// known to use UTF-8.
#pragma once

#include <string_view>

#include "texts.h"

namespace abtrans::console {

// Windows asks the console's output code page. Elsewhere the user's locale
// is asked for its character set; when that locale is not installed, its
// name says which character set it means.
[[nodiscard]] Encoding detect_encoding();

// The locale name that decides the character set: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty; empty when none is.
[[nodiscard]] std::string_view character_locale_name() noexcept;

// The character set a locale name means when the locale is not installed:
// UTF-8 for "UTF-8" and for a name ending in ".UTF-8" or ".utf8", GBK for
// anything else.
[[nodiscard]] Encoding encoding_of_locale_name(std::string_view name) noexcept;

}  // namespace abtrans::console
