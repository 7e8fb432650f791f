#include "console_encoding.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

namespace abtrans::console {

Encoding detect_encoding() {
#ifdef _WIN32
    return GetConsoleOutputCP() == CP_UTF8 ? Encoding::utf8 : Encoding::gbk;
#else
    // Ask the user's locale for its character set, then go back to the
    // neutral locale so nothing else in the program changes.
    Encoding result = Encoding::gbk;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0))
            result = Encoding::utf8;
    } else {
        // A locale that is not generated on this machine (say LANG=zh_CN.UTF-8,
        // or LC_CTYPE=UTF-8 as macOS sends it over ssh) still names the
        // character set of the terminal.
        result = encoding_of_locale_name(character_locale_name());
    }
    std::setlocale(LC_CTYPE, "C");
    return result;
#endif
}

std::string_view character_locale_name() noexcept {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

Encoding encoding_of_locale_name(std::string_view name) noexcept {
    const bool utf8 = name == "UTF-8" || name.ends_with(".UTF-8") || name.ends_with(".utf8");
    return utf8 ? Encoding::utf8 : Encoding::gbk;
}

}  // namespace abtrans::console
