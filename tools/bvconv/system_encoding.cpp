#include "system_encoding.h"

#include <clocale>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace bvconv {

namespace {

char folded(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name in upper case without '-' and '_': "gb-2312" and "GB2312" match.
bool means(std::string_view name, std::string_view plain_upper) noexcept {
    std::size_t j = 0;
    for (const char c : name) {
        if (c == '-' || c == '_') continue;
        if (j == plain_upper.size() || folded(c) != plain_upper[j]) return false;
        ++j;
    }
    return j == plain_upper.size();
}

#ifndef _WIN32
// "zh_CN.GBK@euro" -> "GBK"; a name without '.' names no character set.
std::string_view charset_of_locale_name(std::string_view name) noexcept {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
    return name.substr(0, name.find('@'));
}

std::string_view named_locale() noexcept {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}
#endif

}  // namespace

bvid::TextEncoding encoding_named(std::string_view charset) noexcept {
    for (const std::string_view gbk_name : {"GBK", "GB2312", "GB18030"})
        if (means(charset, gbk_name)) return bvid::TextEncoding::gbk;
    return bvid::TextEncoding::utf8;
}

bvid::TextEncoding system_encoding() noexcept {
#ifdef _WIN32
    return GetACP() == 936 ? bvid::TextEncoding::gbk : bvid::TextEncoding::utf8;
#else
    if (std::setlocale(LC_CTYPE, "") != nullptr) return encoding_named(nl_langinfo(CODESET));
    return encoding_named(charset_of_locale_name(named_locale()));
#endif
}

}  // namespace bvconv
