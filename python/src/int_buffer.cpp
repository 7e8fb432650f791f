#include "int_buffer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "python_text.h"

namespace bvid_python {

namespace {

// A buffer held for reading, released when done.
class HeldBuffer {
public:
    explicit HeldBuffer(PyObject* object) {
        if (PyObject_GetBuffer(object, &view_, PyBUF_RECORDS_RO) != 0) throw PythonError{};
    }
    ~HeldBuffer() { PyBuffer_Release(&view_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;
    [[nodiscard]] const Py_buffer& view() const noexcept { return view_; }

private:
    Py_buffer view_{};
};

struct IntegerLayout {
    std::size_t size = 0;
    bool is_signed = false;
    bool swapped = false;  // byte order other than this machine's
};

// The layout of one integer in struct module notation: an optional byte
// order ("@", "=", "<", ">", "!") and one of "bBhHiIlLqQnN". False for any
// other format. The item size comes from the buffer.
bool integer_layout(std::string_view format, std::size_t item_size, IntegerLayout& layout) {
    constexpr bool little_endian = std::endian::native == std::endian::little;
    layout.swapped = false;
    if (!format.empty() && std::string_view("@=<>!").find(format.front()) != std::string_view::npos) {
        const char order = format.front();
        format.remove_prefix(1);
        if (order == '<') layout.swapped = !little_endian;
        if (order == '>' || order == '!') layout.swapped = little_endian;
        if (order != '@' && !format.empty() && (format.front() == 'n' || format.front() == 'N')) return false;
    }
    if (format.size() != 1 || std::string_view("bBhHiIlLqQnN").find(format.front()) == std::string_view::npos)
        return false;
    layout.is_signed = format.front() >= 'a';
    layout.size = item_size;
    return item_size == 1 || item_size == 2 || item_size == 4 || item_size == 8;
}

template <typename Integer>
Integer load(const char* bytes, bool swapped) noexcept {
    unsigned char copy[sizeof(Integer)];
    std::memcpy(copy, bytes, sizeof copy);
    if (swapped) std::reverse(copy, copy + sizeof copy);
    Integer value;
    std::memcpy(&value, copy, sizeof value);
    return value;
}

template <typename Integer>
void append_all(const Py_buffer& view, bool swapped, std::vector<Aid>& aids) {
    const auto* at = static_cast<const char*>(view.buf);
    const Py_ssize_t stride = view.strides ? view.strides[0] : view.itemsize;
    for (Py_ssize_t i = 0; i < view.shape[0]; ++i, at += stride) {
        const Integer value = load<Integer>(at, swapped);
        if constexpr (std::is_signed_v<Integer>)
            aids.push_back(aid_from_signed(value));
        else
            aids.push_back(aid_from_unsigned(value));
    }
}

}  // namespace

bool read_int_buffer(PyObject* object, std::vector<Aid>& aids) {
    if (!PyObject_CheckBuffer(object)) return false;
    const HeldBuffer held(object);
    const Py_buffer& view = held.view();
    const std::string_view format = view.format ? view.format : "B";
    IntegerLayout layout;
    if (view.ndim == 0) raise_type_error("an iterable of AV numbers expected, not " + type_name(object));
    if (!integer_layout(format, static_cast<std::size_t>(view.itemsize), layout))
        raise_type_error("an array of integers expected for AV numbers, not one of format '" + std::string(format) +
                             "'");
    if (view.ndim != 1)
        raise_value_error("a one-dimensional array expected, not one of " + std::to_string(view.ndim) +
                              " dimensions");
    aids.reserve(aids.size() + static_cast<std::size_t>(view.shape[0]));
    switch (layout.size) {
        case 1:
            layout.is_signed ? append_all<std::int8_t>(view, false, aids) : append_all<std::uint8_t>(view, false, aids);
            break;
        case 2:
            layout.is_signed ? append_all<std::int16_t>(view, layout.swapped, aids)
                             : append_all<std::uint16_t>(view, layout.swapped, aids);
            break;
        case 4:
            layout.is_signed ? append_all<std::int32_t>(view, layout.swapped, aids)
                             : append_all<std::uint32_t>(view, layout.swapped, aids);
            break;
        default:
            layout.is_signed ? append_all<std::int64_t>(view, layout.swapped, aids)
                             : append_all<std::uint64_t>(view, layout.swapped, aids);
            break;
    }
    return true;
}

}  // namespace bvid_python
