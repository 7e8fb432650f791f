/*
 * Wraps iconv in one helper that converts a whole string in a single call and throws on failure,
 * and adds CRs to line ends.
 */
#include "text_encoding.h"

#include <iconv.h>

#include <stdexcept>

namespace testing_support {

namespace {

std::string convert(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    // Room for the result to grow: a two-byte GBK character gets 2 * 4 + 16 = 24 bytes, and if it
    // takes 3 in UTF-8, out_left is 21 and the final resize leaves 3.
    std::string result(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out = result.data();
    std::size_t out_left = result.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw std::runtime_error(std::string("cannot convert to ") + to);
    result.resize(result.size() - out_left);
    return result;
}

}  // namespace

std::string utf8_to_gbk(const std::string& utf8) { return convert(utf8, "UTF-8", "GBK"); }
std::string gbk_to_utf8(const std::string& gbk) { return convert(gbk, "GBK", "UTF-8"); }

std::string lf_to_crlf(const std::string& text) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        // Expects bare LFs; a CR already there is kept, so "\r\n" would become "\r\r\n".
        if (c == '\n') result.push_back('\r');
        result.push_back(c);
    }
    return result;
}

}  // namespace testing_support
