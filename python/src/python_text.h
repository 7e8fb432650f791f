// Python strs as UTF-8 bytes and back, and how texts and objects appear in
// messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "python_api.h"

namespace bvid_python {

// Texts shorter than this are read holding the GIL: letting it go and taking
// it back (perhaps waiting for another thread) costs more than reading them.
constexpr std::size_t min_text_without_gil = 16 * 1024;

// The UTF-8 bytes of a str. A lone surrogate, which a str may hold (a file
// read with errors="surrogateescape"), is written as UTF-8 would write it, so
// every str has bytes, and from_utf8 gives the same str back. The bytes stay
// valid as long as this object and the str live.
class Utf8 {
public:
    explicit Utf8(PyObject* str);  // str must be a str (or a subclass)
    [[nodiscard]] std::string_view view() const noexcept { return view_; }

private:
    py::object bytes_;  // the bytes, when the str keeps no UTF-8 form itself
    std::string_view view_;
};

// The most bytes a code point takes in UTF-8.
constexpr std::size_t max_utf8_bytes = 4;

// Writes a code point as UTF-8 (a surrogate too, as UTF-8 would write it;
// one above 0x10FFFF as 0x10FFFF) at out, and returns the end of what it wrote.
inline char* write_utf8(char* out, std::uint32_t code) noexcept {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        code = code < 0x10FFFF ? code : 0x10FFFF;
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Appends `count` code points as UTF-8, each read by code_at(index).
template <typename CodeAt>
void append_utf8(std::string& out, std::size_t count, CodeAt code_at) {
    const std::size_t old_size = out.size();
    out.resize(old_size + count * max_utf8_bytes);
    char* end = out.data() + old_size;
    for (std::size_t i = 0; i < count; ++i) end = write_utf8(end, code_at(i));
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// The str of UTF-8 bytes, lone surrogates included (a new reference).
[[nodiscard]] py::object from_utf8(std::string_view bytes);

// A text as a message shows it: its repr, cut after a few dozen characters.
[[nodiscard]] std::string shown(std::string_view utf8);

// Where byte `offset` of a UTF-8 text stands, counted in characters.
[[nodiscard]] std::size_t character_index(std::string_view utf8, std::size_t offset) noexcept;

// The character that starts at byte `offset`, as a message shows it.
[[nodiscard]] std::string shown_character(std::string_view utf8, std::size_t offset);

// The name of an object's type, for messages: "float", "NoneType".
[[nodiscard]] std::string type_name(PyObject* object);

// TypeError unless object is a str (or a subclass): "a str expected for WHAT, not int".
void require_str(PyObject* object, const char* what);

}  // namespace bvid_python
