// Conversions the tests need to state expected output: UTF-8 to GBK, LF to CRLF.
#pragma once

#include <string>

namespace testing_support {

// Converts UTF-8 text to GBK with iconv; throws when a character has no GBK form.
std::string utf8_to_gbk(const std::string& utf8);
std::string gbk_to_utf8(const std::string& gbk);
std::string lf_to_crlf(const std::string& text);

}  // namespace testing_support
