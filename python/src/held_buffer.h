// A buffer of an object (a NumPy array, array.array, memoryview) held open
// and read in order, a run of elements at a time, without the GIL.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "python_api.h"

namespace bvid_python {

class HeldBuffer {
public:
    // The buffer of an object, held (so that its owner cannot resize it)
    // until this goes; nullptr for an object that exports no buffer or a
    // buffer of Python objects (NumPy's object arrays), to be read as an
    // iterable instead.
    [[nodiscard]] static std::unique_ptr<HeldBuffer> open(PyObject* object);

    ~HeldBuffer();
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    // The element's format in struct module notation, its byte order taken
    // off ("q", "12w"); "B" when the buffer names none.
    [[nodiscard]] std::string_view format() const noexcept { return format_; }
    // The whole format as the buffer gives it, for messages.
    [[nodiscard]] std::string_view full_format() const noexcept { return view_.format ? view_.format : "B"; }
    // The byte order the format names: '@' (native, with native sizes; also
    // when it names none), '=', '<', '>' or '!'.
    [[nodiscard]] char byte_order() const noexcept { return byte_order_; }
    // True when the elements' byte order is not this machine's.
    [[nodiscard]] bool swapped() const noexcept { return swapped_; }

    [[nodiscard]] int dimensions() const noexcept { return view_.ndim; }
    [[nodiscard]] std::size_t item_size() const noexcept { return static_cast<std::size_t>(view_.itemsize); }
    // ValueError unless the buffer has exactly one dimension.
    void require_one_dimension() const;
    // The number of elements (of a one-dimensional buffer).
    [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(view_.shape[0]); }

    // The next elements, at most `room` of them: the first at `at`, each
    // `stride` bytes after the one before. Needs no GIL.
    struct Run {
        const char* at;
        Py_ssize_t stride;
        std::size_t count;
    };
    Run next(std::size_t room) noexcept;

private:
    HeldBuffer() = default;

    Py_buffer view_{};
    std::string_view format_;
    char byte_order_ = '@';
    bool swapped_ = false;
    std::size_t position_ = 0;
};

}  // namespace bvid_python
