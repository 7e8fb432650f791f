// The texts as GBK bytes: this file is compiled with GBK as the execution
// character set, so the compiler converts every literal of texts.inc; or it
// takes a copy of texts.inc converted beforehand.
#include <string_view>

#include "contact.h"
#include "texts.h"

namespace abtrans::gbk {
extern const std::string_view texts[text_count];
const std::string_view texts[text_count] = {
#define ABTRANS_TEXT(name, literal) std::string_view(literal),
#ifdef ABTRANS_GBK_ESCAPED
#include "texts_gbk_escaped.inc"
#else
#include "texts.inc"
#endif
#undef ABTRANS_TEXT
};
}  // namespace abtrans::gbk
