#include "str_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bvid/id51.h"
#include "python_text.h"

namespace bvid_python {

namespace {

// Twelve UCS-4 code units as the twelve bytes of an id; when one is above
// 127, the first byte is 0, which no id has.
void narrow_id(const char* units, char* out, bool swapped) noexcept {
#if defined(__SSE2__)
    if (!swapped) {
        // Packed four units at a time; a unit above 127 may come out as any
        // byte, but then the first is made 0.
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 16));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 32));
        const __m128i any_bits = _mm_or_si128(_mm_or_si128(first, second), third);
        const __m128i high_bits = _mm_and_si128(any_bits, _mm_set1_epi32(~0x7f));
        const bool ascii = _mm_movemask_epi8(_mm_cmpeq_epi32(high_bits, _mm_setzero_si128())) == 0xffff;
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(first, second), _mm_packs_epi32(third, _mm_setzero_si128()));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
        const int last_four = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
        std::memcpy(out + 8, &last_four, 4);
        if (!ascii) out[0] = '\0';
        return;
    }
#endif
    std::uint32_t any_bits = 0;
    for (std::size_t k = 0; k < bvid::id_length; ++k) {
        std::uint32_t unit;
        std::memcpy(&unit, units + 4 * k, 4);
        if (swapped) unit = __builtin_bswap32(unit);
        any_bits |= unit;
        out[k] = static_cast<char>(unit);
    }
    if (any_bits >= 0x80) out[0] = '\0';
}

}  // namespace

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

bool StrBufferReader::twelve_wide() const noexcept {
    return buffer_->item_size() == bvid::id_length * (is_str_ ? 4 : 1);
}

StrBufferReader::Ids StrBufferReader::read_ids(char* scratch, std::size_t room) noexcept {
    const auto [first, stride, count] = buffer_->next(room);
    constexpr Py_ssize_t id_length = bvid::id_length;
    if (!is_str_) {
        if (stride == id_length) return {first, count};
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(scratch + i * bvid::id_length, first + static_cast<Py_ssize_t>(i) * stride, bvid::id_length);
        return {scratch, count};
    }
    const bool swapped = buffer_->swapped();
    const char* at = first;
    for (std::size_t i = 0; i < count; ++i, at += stride) narrow_id(at, scratch + i * bvid::id_length, swapped);
    return {scratch, count};
}

}  // namespace bvid_python
