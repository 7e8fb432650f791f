#include "number_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "python_text.h"

namespace bvid_python {

namespace {

struct NumberLayout {
    bool is_signed = false;
    bool is_float = false;
};

// The layout of one number in struct module notation (without its byte
// order): one of "bBhHiIlLqQnN" or "fd". False for any other format, and for
// "n" and "N" in other than native byte order. The item size comes from the buffer.
bool number_layout(const HeldBuffer& buffer, NumberLayout& layout) {
    const std::string_view format = buffer.format();
    const std::size_t item_size = buffer.item_size();
    if (buffer.byte_order() != '@' && (format == "n" || format == "N")) return false;
    if (format == "f" || format == "d") {
        layout.is_float = true;
        return item_size == 4 || item_size == 8;
    }
    if (format.size() != 1 || std::string_view("bBhHiIlLqQnN").find(format.front()) == std::string_view::npos)
        return false;
    layout.is_signed = format.front() >= 'a';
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
void read_numbers(const char* at, Py_ssize_t stride, bool swapped, Aid* out, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i, at += stride) {
        const Integer value = load<Integer>(at, swapped);
        if constexpr (std::is_floating_point_v<Integer>)
            out[i] = aid_from_double(value);
        else if constexpr (std::is_signed_v<Integer>)
            out[i] = aid_from_signed(value);
        else
            out[i] = aid_from_unsigned(value);
    }
}

template <typename Integer>
void read_wrapped(const char* at, Py_ssize_t stride, bool swapped, std::uint64_t* out, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i, at += stride) {
        const Integer value = load<Integer>(at, swapped);
        // Signed: sign-extended first, so -1 becomes 2^64 - 1.
        if constexpr (std::is_signed_v<Integer>)
            out[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        else
            out[i] = value;
    }
}

// Calls read with std::type_identity of Signed or Unsigned.
template <typename Signed, typename Unsigned, typename Read>
void read_as(bool is_signed, Read& read) noexcept {
    if (is_signed)
        read(std::type_identity<Signed>{});
    else
        read(std::type_identity<Unsigned>{});
}

// Calls read with std::type_identity of the integer type of the buffer's
// item size (1, 2, 4, otherwise 8 bytes) and signedness.
template <typename Read>
void read_as_integers(std::size_t item_size, bool is_signed, Read read) noexcept {
    switch (item_size) {
        case 1:
            read_as<std::int8_t, std::uint8_t>(is_signed, read);
            break;
        case 2:
            read_as<std::int16_t, std::uint16_t>(is_signed, read);
            break;
        case 4:
            read_as<std::int32_t, std::uint32_t>(is_signed, read);
            break;
        default:
            read_as<std::int64_t, std::uint64_t>(is_signed, read);
            break;
    }
}

}  // namespace

std::unique_ptr<NumberBufferReader> NumberBufferReader::open(PyObject* object) {
    std::unique_ptr<HeldBuffer> buffer = HeldBuffer::open(object);
    if (!buffer) return nullptr;
    if (buffer->dimensions() == 0) throw py::type_error("an iterable of AV numbers expected, not " + type_name(object));
    NumberLayout layout;
    if (!number_layout(*buffer, layout))
        throw py::type_error("an array of numbers expected for AV numbers, not one of format '" +
                             std::string(buffer->full_format()) + "'");
    buffer->require_one_dimension();
    std::unique_ptr<NumberBufferReader> reader(new NumberBufferReader(std::move(buffer)));
    reader->is_signed_ = layout.is_signed;
    reader->is_float_ = layout.is_float;
    return reader;
}

std::size_t NumberBufferReader::read(Aid* out, std::size_t room) noexcept {
    const auto [at, stride, count] = buffer_->next(room);
    const bool swapped = buffer_->swapped();
    if (is_float_ && buffer_->item_size() == 4) {
        read_numbers<float>(at, stride, swapped, out, count);
    } else if (is_float_) {
        read_numbers<double>(at, stride, swapped, out, count);
    } else {
        // The bindings are captured by copy: clang 14 captures none by reference.
        read_as_integers(buffer_->item_size(), is_signed_,
                         [&, at = at, stride = stride, count = count]<typename Integer>(std::type_identity<Integer>) {
                             read_numbers<Integer>(at, stride, swapped, out, count);
                         });
    }
    return count;
}

NumberBufferReader::Integers NumberBufferReader::read_integers(std::uint64_t* scratch, std::size_t room) noexcept {
    const auto [at, stride, count] = buffer_->next(room);
    const bool swapped = buffer_->swapped();
    const bool in_place = buffer_->item_size() == sizeof(std::uint64_t) && !swapped &&
                          stride == static_cast<Py_ssize_t>(sizeof(std::uint64_t)) &&
                          reinterpret_cast<std::uintptr_t>(at) % alignof(std::uint64_t) == 0;
    if (in_place) return {reinterpret_cast<const std::uint64_t*>(at), count};
    // The bindings are captured by copy, as in read.
    read_as_integers(buffer_->item_size(), is_signed_,
                     [&, at = at, stride = stride, count = count]<typename Integer>(std::type_identity<Integer>) {
                         read_wrapped<Integer>(at, stride, swapped, scratch, count);
                     });
    return {scratch, count};
}

}  // namespace bvid_python
