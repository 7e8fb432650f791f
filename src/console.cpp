#include "console.h"

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <langinfo.h>

#include <csignal>
#endif

namespace abtrans::console {

namespace {

Encoding current_encoding = Encoding::gbk;
bool input_ended = false;

#ifdef _WIN32
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

}  // namespace

void start() {
#ifdef _WIN32
    // Bytes as they are: no CRLF translation, no end of input at 0x1A; line
    // ends are written explicitly.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#else
    // A closed reader makes writes fail; the program carries on and still
    // ends normally instead of being killed.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    set_encoding(detect_encoding());
}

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
    }
    std::setlocale(LC_CTYPE, "C");
    return result;
#endif
}

void set_encoding(Encoding encoding) { current_encoding = encoding; }

Encoding encoding() { return current_encoding; }

bool read_token(std::string& target) {
    if (input_ended) return false;
    std::fflush(stdout);
    int c = std::getc(stdin);
    while (c != EOF && is_white_space(static_cast<unsigned char>(c))) c = std::getc(stdin);
    if (c == EOF) {
        input_ended = true;
        return false;
    }
    target.clear();
    while (c != EOF && !is_white_space(static_cast<unsigned char>(c))) {
        target.push_back(static_cast<char>(c));
        c = std::getc(stdin);
    }
    if (c == EOF)
        input_ended = true;
    else
        std::ungetc(c, stdin);  // the white space that ended the token stays unread
    return true;
}

void write(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void write(char byte) { std::fputc(static_cast<unsigned char>(byte), stdout); }

void write(Text text) { write(text_bytes(text, current_encoding)); }

namespace {
template <typename Number>
void write_number(Number number) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}
}  // namespace

void write(std::uint64_t number) { write_number(number); }
void write(int number) { write_number(number); }

void end_line() {
    write(line_end);
    std::fflush(stdout);
}

void write_line(Text text) {
    write(text);
    end_line();
}

void write_line(std::string_view bytes) {
    write(bytes);
    end_line();
}

}  // namespace abtrans::console
