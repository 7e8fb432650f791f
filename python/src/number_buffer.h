// The numbers of a buffer (NumPy integer and float arrays, array.array,
// memoryview), read without a Python object for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "aid.h"
#include "held_buffer.h"
#include "python_api.h"

namespace bvid_python {

// Reads a one-dimensional buffer of integers (any size, signed or not, either
// byte order, any stride) or of floats (4 or 8 bytes) a block at a time. The
// buffer stays held, so its owner cannot resize it, until the reader goes.
// It needs no GIL to read.
class NumberBufferReader {
public:
    // A reader, or nullptr for an object that exports no buffer or a buffer
    // of Python objects (to be read as an iterable). TypeError
    // for a buffer of anything but integers (floats, bools, structures) or of
    // no dimension, ValueError for one of more than one dimension.
    [[nodiscard]] static std::unique_ptr<NumberBufferReader> open(PyObject* object);

    [[nodiscard]] std::size_t size() const noexcept { return buffer_->size(); }

    // Reads the next numbers, at most `room` of them, into out; returns how many.
    std::size_t read(Aid* out, std::size_t room) noexcept;

    // True for a buffer of integers, which read_integers reads.
    [[nodiscard]] bool integers() const noexcept { return !is_float_; }

    // The next integers, at most `room` of them, as 64-bit numbers for
    // bvid::encode_many, a negative one as its two's complement (above
    // max_av, like every number without an id); in the buffer itself when
    // it holds them so, else copied into scratch (of room numbers).
    struct Integers {
        const std::uint64_t* numbers;
        std::size_t count;
    };
    Integers read_integers(std::uint64_t* scratch, std::size_t room) noexcept;

private:
    explicit NumberBufferReader(std::unique_ptr<HeldBuffer> buffer) noexcept : buffer_(std::move(buffer)) {}

    std::unique_ptr<HeldBuffer> buffer_;
    bool is_signed_ = false;
    bool is_float_ = false;
};

}  // namespace bvid_python
