// The console program's texts, by name, in the two encodings it can write.
#pragma once

#include <cstddef>
#include <string_view>

namespace abtrans {

enum class Text : std::size_t {
#define ABTRANS_TEXT(name, literal) name,
#include "texts.inc"
#undef ABTRANS_TEXT
};

inline constexpr std::size_t text_count = 0
#define ABTRANS_TEXT(name, literal) +1
#include "texts.inc"
#undef ABTRANS_TEXT
    ;

enum class Encoding { gbk, utf8 };

// The bytes of a text in the given encoding.
[[nodiscard]] std::string_view text_bytes(Text text, Encoding encoding) noexcept;

// The name of a text as it stands in the table, for messages and tests.
[[nodiscard]] std::string_view text_name(Text text) noexcept;

}  // namespace abtrans
