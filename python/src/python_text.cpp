#include "python_text.h"

namespace bvid_python {

namespace {

constexpr std::size_t max_shown_characters = 40;

constexpr bool is_continuation_byte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The str of bytes for a message: UTF-8 with lone surrogates, or for bytes
// that are no such text (an element of a bytes array), escapes.
py::object shown_str(std::string_view bytes) {
    PyObject* str = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogatepass");
    if (str) return steal(str);
    PyErr_Clear();
    return steal(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "backslashreplace"));
}

std::string repr_of(std::string_view utf8) {
    const py::object repr(steal(PyObject_Repr(shown_str(utf8).ptr())));
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(repr.ptr(), &size);
    if (!data) throw py::error_already_set();
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Utf8::Utf8(PyObject* str) {
    Py_ssize_t size = 0;
    if (const char* data = PyUnicode_AsUTF8AndSize(str, &size)) {
        view_ = std::string_view(data, static_cast<std::size_t>(size));
        return;
    }
    PyErr_Clear();  // a lone surrogate: UTF-8 proper cannot write it
    bytes_ = steal(PyUnicode_AsEncodedString(str, "utf-8", "surrogatepass"));
    char* data = nullptr;
    if (PyBytes_AsStringAndSize(bytes_.ptr(), &data, &size) != 0) throw py::error_already_set();
    view_ = std::string_view(data, static_cast<std::size_t>(size));
}

py::object from_utf8(std::string_view bytes) {
    return steal(PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogatepass"));
}

std::string shown(std::string_view utf8) {
    // Cut the bytes after max_shown_characters characters, never inside one.
    std::size_t end = 0;
    std::size_t characters = 0;
    while (end < utf8.size() && characters < max_shown_characters) {
        ++end;
        while (end < utf8.size() && is_continuation_byte(utf8[end])) ++end;
        ++characters;
    }
    std::string result = repr_of(utf8.substr(0, end));
    if (end < utf8.size()) result += "... (" + std::to_string(character_index(utf8, utf8.size())) + " characters)";
    return result;
}

std::size_t character_index(std::string_view utf8, std::size_t offset) noexcept {
    std::size_t index = 0;
    for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) index += !is_continuation_byte(utf8[i]);
    return index;
}

std::string shown_character(std::string_view utf8, std::size_t offset) {
    std::size_t end = offset + 1;
    while (end < utf8.size() && is_continuation_byte(utf8[end])) ++end;
    return repr_of(utf8.substr(offset, end - offset));
}

std::string type_name(PyObject* object) { return Py_TYPE(object)->tp_name; }

void require_str(PyObject* object, const char* what) {
    if (!PyUnicode_Check(object))
        throw py::type_error(std::string("a str expected for ") + what + ", not " + type_name(object));
}

}  // namespace bvid_python
