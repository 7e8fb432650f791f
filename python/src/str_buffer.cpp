#include "str_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "python_text.h"

namespace bvid_python {

std::unique_ptr<StrBufferReader> StrBufferReader::open(PyObject* object) {
    std::unique_ptr<HeldBuffer> buffer = HeldBuffer::open(object);
    if (!buffer) return nullptr;
    const std::string_view format = buffer->format();
    const bool digits_then_kind =
        !format.empty() && std::all_of(format.begin(), format.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_then_kind || (format.back() != 'w' && format.back() != 's'))
        throw py::type_error("an array of str expected for BV ids, not one of format '" +
                             std::string(buffer->full_format()) + "'");
    buffer->require_one_dimension();
    const bool is_str = format.back() == 'w';
    return std::unique_ptr<StrBufferReader>(new StrBufferReader(std::move(buffer), is_str));
}

std::size_t StrBufferReader::read(Texts& texts, std::size_t room) {
    texts.clear();
    const auto [first, stride, count] = buffer_->next(room);
    const char* at = first;
    const std::size_t item_size = buffer_->item_size();
    const bool swapped = buffer_->swapped();
    for (std::size_t i = 0; i < count; ++i, at += stride) {
        if (!is_str_) {
            std::size_t length = item_size;
            while (length > 0 && at[length - 1] == '\0') --length;
            char* out = texts.room(length);
            if (length > 0) std::memcpy(out, at, length);
            texts.end_text_at(out + length);
        } else {
            std::size_t length = item_size / 4;
            std::uint32_t code = 0;
            const auto code_at = [&](std::size_t k) {
                std::memcpy(&code, at + 4 * k, 4);
                return swapped ? __builtin_bswap32(code) : code;
            };
            while (length > 0 && code_at(length - 1) == 0) --length;
            // An id is ASCII: narrowed in one pass that needs no branch;
            // anything else is written again as UTF-8.
            char* out = texts.room(length * max_utf8_bytes);
            std::uint32_t any_bits = 0;
            for (std::size_t k = 0; k < length; ++k) {
                const std::uint32_t unit = code_at(k);
                any_bits |= unit;
                out[k] = static_cast<char>(unit);
            }
            if (any_bits < 0x80) {
                out += length;
            } else {
                for (std::size_t k = 0; k < length; ++k) out = write_utf8(out, code_at(k));
            }
            texts.end_text_at(out);
        }
    }
    return count;
}

}  // namespace bvid_python
