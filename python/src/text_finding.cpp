#include "text_finding.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/text.h"
#include "python_text.h"
#include "result_list.h"

namespace bvid_python {

namespace {

// The characters of a str turned into UTF-8 at a time.
constexpr std::size_t piece_characters = std::size_t{1} << 16;

constexpr bool is_continuation_byte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// An identifier found, placed in the str.
struct FoundAt {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint64_t av = 0;
    bvid::Form form = bvid::Form::av;
};

FoundAt placed(const bvid::FoundId& id, std::size_t start) noexcept {
    // An identifier is ASCII: as many characters as bytes.
    return {start, start + static_cast<std::size_t>(id.end - id.start), id.av, id.form};
}

// The identifiers of an ASCII str, whose bytes are its characters.
std::vector<FoundAt> find_in_ascii(std::string_view text) {
    std::vector<FoundAt> found;
    for (const bvid::FoundId& id : bvid::find_ids(text, bvid::TextEncoding::utf8))
        found.push_back(placed(id, static_cast<std::size_t>(id.start)));
    return found;
}

// The identifiers of any str, in constant memory: its characters are written
// as UTF-8 a piece at a time (a lone surrogate as UTF-8 would write it) and
// fed to a TextFinder, and the byte positions it reports are counted back
// into characters (UTF-8 lead bytes). Only the bytes an identifier not yet
// reported may start in are kept: those the finder may hold back.
class StrFinder {
public:
    explicit StrFinder(PyObject* str) noexcept
        : kind_(PyUnicode_KIND(str)),
          data_(PyUnicode_DATA(str)),
          length_(static_cast<std::size_t>(PyUnicode_GET_LENGTH(str))) {}

    std::vector<FoundAt> find() {
        std::vector<FoundAt> result;
        std::vector<bvid::FoundId> found;
        for (std::size_t next = 0; next < length_;) {
            const std::size_t piece_start = window_.size();
            const std::size_t count = std::min(length_ - next, piece_characters);
            append_utf8(window_, count, [&](std::size_t i) { return PyUnicode_READ(kind_, data_, next + i); });
            next += count;
            found.clear();
            finder_.feed(std::string_view(window_).substr(piece_start), found);
            place(found, result);
            const std::uint64_t fed = window_offset_ + window_.size();
            if (fed > bvid::TextRewriter::held_capacity) forget_before(fed - bvid::TextRewriter::held_capacity);
        }
        found.clear();
        finder_.finish(found);
        place(found, result);
        return result;
    }

private:
    // The index of the character at byte `offset`, which the cursor moves to.
    std::size_t index_of(std::uint64_t offset) {
        if (offset < cursor_offset_) throw std::logic_error("an identifier found before bytes already let go");
        for (; cursor_offset_ < offset; ++cursor_offset_)
            cursor_index_ += !is_continuation_byte(window_[static_cast<std::size_t>(cursor_offset_ - window_offset_)]);
        return cursor_index_;
    }

    void place(const std::vector<bvid::FoundId>& found, std::vector<FoundAt>& result) {
        for (const bvid::FoundId& id : found) result.push_back(placed(id, index_of(id.start)));
    }

    // Lets go of the bytes before `offset`, where no identifier still to come starts.
    void forget_before(std::uint64_t offset) {
        if (offset <= cursor_offset_) return;
        index_of(offset);
        window_.erase(0, static_cast<std::size_t>(cursor_offset_ - window_offset_));
        window_offset_ = cursor_offset_;
    }

    int kind_;
    const void* data_;
    std::size_t length_;
    bvid::TextFinder finder_{bvid::TextEncoding::utf8};
    std::string window_;               // the UTF-8 bytes from window_offset_ on
    std::uint64_t window_offset_ = 0;  // in bytes from the start of the text
    std::uint64_t cursor_offset_ = 0;  // a byte in the window ...
    std::size_t cursor_index_ = 0;     // ... and the index of its character
};

std::vector<FoundAt> find_in(PyObject* str) {
    if (PyUnicode_IS_ASCII(str))
        return find_in_ascii(std::string_view(static_cast<const char*>(PyUnicode_DATA(str)),
                                              static_cast<std::size_t>(PyUnicode_GET_LENGTH(str))));
    return StrFinder(str).find();
}

PyObject* new_reference(const py::object& object) noexcept {
    Py_INCREF(object.ptr());
    return object.ptr();
}

// A new instance of a tuple subclass holding the items (new references, taken over).
PyObject* new_tuple_of(PyTypeObject* type, std::initializer_list<PyObject*> items) {
    std::vector<py::object> held;
    for (PyObject* item : items) held.push_back(steal(item));
    PyObject* tuple = type->tp_alloc(type, static_cast<Py_ssize_t>(held.size()));
    if (!tuple) throw py::error_already_set();
    for (std::size_t i = 0; i < held.size(); ++i)
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), held[i].release().ptr());
    return tuple;
}

}  // namespace

py::list find_all(PyObject* text, PyObject* found_type) {
    require_str(text, "a text");
    if (!PyType_Check(found_type) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(found_type), &PyTuple_Type))
        throw py::type_error("a tuple type expected for the identifiers found");
    auto* type = reinterpret_cast<PyTypeObject*>(found_type);
#if PY_VERSION_HEX < 0x030C0000
    if (PyUnicode_READY(text) != 0) throw py::error_already_set();  // a str of the old C API
#endif
    std::vector<FoundAt> found;
    if (static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)) >= min_text_without_gil) {
        const py::gil_scoped_release unlocked;
        found = find_in(text);
    } else {
        found = find_in(text);
    }
    const py::str av_form("av");
    const py::str bv_form("bv");
    ResultList list(found.size());
    for (const FoundAt& id : found)
        list.add(new_tuple_of(
            type, {PyLong_FromSize_t(id.start), PyLong_FromSize_t(id.end), PyLong_FromUnsignedLongLong(id.av),
                   new_reference(id.form == bvid::Form::bv ? bv_form : av_form)}));
    return list.finish();
}

}  // namespace bvid_python
