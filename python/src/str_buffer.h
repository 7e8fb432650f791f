// The texts of a NumPy array of str (U) or bytes (S), read without a Python
// object for each.
#pragma once

#include <cstddef>
#include <memory>

#include "held_buffer.h"
#include "python_api.h"
#include "texts.h"

namespace bvid_python {

// Reads a one-dimensional buffer of fixed-width str (UCS-4, either byte
// order) or bytes elements a block at a time, each without its trailing NUL
// characters, as NumPy reads them; a str as UTF-8 (a lone surrogate as
// UTF-8 would write it). The buffer stays held until the reader goes. It
// needs no GIL to read.
class StrBufferReader {
public:
    // A reader, or nullptr for an object that exports no buffer or a buffer
    // of Python objects (to be read as an iterable). TypeError for a buffer
    // of anything else, ValueError for more than one dimension.
    [[nodiscard]] static std::unique_ptr<StrBufferReader> open(PyObject* object);

    [[nodiscard]] std::size_t size() const noexcept { return buffer_->size(); }

    // Reads the next texts, at most `room` of them, into texts (cleared first); returns how many.
    std::size_t read(Texts& texts, std::size_t room);

    // True when every element is twelve bytes or twelve code points (NumPy's
    // S12 and U12), which read_ids reads.
    [[nodiscard]] bool twelve_wide() const noexcept;

    // The next elements, at most `room` of them, as the runs of twelve bytes
    // bvid::decode_many reads; in the buffer itself when it holds them so,
    // else copied into scratch (of 12 room bytes). An element with a code
    // point above 127 is written so that it is no id (its first byte 0), as
    // is one shorter than twelve (it ends in NULs).
    struct Ids {
        const char* bytes;
        std::size_t count;
    };
    Ids read_ids(char* scratch, std::size_t room) noexcept;

private:
    StrBufferReader(std::unique_ptr<HeldBuffer> buffer, bool is_str) noexcept
        : buffer_(std::move(buffer)), is_str_(is_str) {}

    std::unique_ptr<HeldBuffer> buffer_;
    bool is_str_;  // UCS-4 code points, not bytes
};

}  // namespace bvid_python
