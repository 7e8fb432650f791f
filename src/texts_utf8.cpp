// The texts as UTF-8 bytes, and the lookup of a text in either encoding.
#include <string_view>

#include "contact.h"
#include "texts.h"

namespace abtrans {

namespace gbk {
extern const std::string_view texts[text_count];
}

namespace utf8 {
const std::string_view texts[text_count] = {
#define ABTRANS_TEXT(name, literal) std::string_view(literal),
#include "texts.inc"
#undef ABTRANS_TEXT
};
}  // namespace utf8

namespace {
constexpr std::string_view names[text_count] = {
#define ABTRANS_TEXT(name, literal) #name,
#include "texts.inc"
#undef ABTRANS_TEXT
};
}  // namespace

std::string_view text_bytes(Text text, Encoding encoding) noexcept {
    const auto i = static_cast<std::size_t>(text);
    return encoding == Encoding::gbk ? gbk::texts[i] : utf8::texts[i];
}

std::string_view text_name(Text text) noexcept { return names[static_cast<std::size_t>(text)]; }

}  // namespace abtrans
