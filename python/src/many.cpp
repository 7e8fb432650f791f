#include "many.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "aid.h"
#include "bvid/id51.h"
#include "bvid/many.h"
#include "missing.h"
#include "number_buffer.h"
#include "python_text.h"
#include "result_list.h"
#include "str_buffer.h"
#include "texts.h"

namespace bvid_python {

namespace {

// Identifiers are read, converted and handed back a block at a time: the
// buffers stay small and warm in the cache, whatever the input's length.
constexpr std::size_t block_size = std::size_t{1} << 16;

// The first block holds what the input is expected to hold (its length, or
// an iterable's hint), at least this many: a call on a few ids allocates
// buffers for a few, not for a whole block. Each full block doubles the next.
constexpr std::size_t min_block_size = 64;

std::size_t first_block_size(std::size_t expected) noexcept { return std::clamp(expected, min_block_size, block_size); }

std::size_t next_block_size(std::size_t size) noexcept { return std::min(2 * size, block_size); }

// The library's bulk calls (bvid/many.h) take arrays this many at a time:
// the numbers and the ids of a block stay in the first-level cache.
constexpr std::size_t bulk_block_size = 2048;

// Smaller blocks are converted holding the GIL: letting it go and taking it
// back (perhaps waiting for another thread) costs more than converting them.
constexpr std::size_t min_block_without_gil = 1024;

// The most list slots reserved ahead on an iterable's length hint.
constexpr std::size_t max_reserved_items = std::size_t{1} << 24;

const Failure missing_failure{"", "a missing value"};

std::string element_prefix(std::size_t index) { return "element " + std::to_string(index) + ": "; }

void reject_single_str(PyObject* object, const char* what) {
    if (PyUnicode_Check(object) || PyBytes_Check(object))
        throw py::type_error(std::string("an iterable of ") + what + " expected, not a single " + type_name(object));
}

std::size_t reserved_items(PyObject* iterable) {
    const Py_ssize_t hint = PyObject_LengthHint(iterable, 0);
    if (hint < 0) {
        PyErr_Clear();
        return 0;
    }
    return std::min(static_cast<std::size_t>(hint), max_reserved_items);
}

// Runs a step of a block without the GIL when the block is large enough.
template <typename Step>
void run_block(std::size_t count, Step step) {
    if (count >= min_block_without_gil) {
        const py::gil_scoped_release unlocked;
        step();
    } else {
        step();
    }
}

// The items of an iterable, one at a time.
class Items {
public:
    explicit Items(PyObject* iterable) : iterator_(steal(PyObject_GetIter(iterable))) {}

    // The next item, or a null object at the end; passes the iterable's exception on.
    py::object next() {
        if (ended_) return py::object();
        auto item = py::reinterpret_steal<py::object>(PyIter_Next(iterator_.ptr()));
        if (!item) {
            if (PyErr_Occurred()) throw py::error_already_set();
            ended_ = true;
        }
        return item;
    }

private:
    py::object iterator_;
    bool ended_ = false;
};

PyObject* new_none() noexcept {
    Py_INCREF(Py_None);
    return Py_None;
}

// A str of ASCII bytes, made without checking them again.
PyObject* new_ascii(const char* bytes, std::size_t size) noexcept {
    PyObject* str = PyUnicode_New(static_cast<Py_ssize_t>(size), 127);
    if (str) std::memcpy(PyUnicode_1BYTE_DATA(str), bytes, size);
    return str;
}

// Which elements of an array are missing: a contiguous bool array, or none.
// (No NumPy object is made without an array: lists need no NumPy.)
class Mask {
public:
    explicit Mask(PyObject* mask) {
        if (mask == Py_None) return;
        auto array = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(mask);
        if (!array) throw py::error_already_set();
        flags_ = array.data();
        size_ = static_cast<std::size_t>(array.size());
        array_ = std::move(array);
    }
    [[nodiscard]] bool operator[](std::size_t index) const noexcept { return index < size_ && flags_[index]; }
    [[nodiscard]] explicit operator bool() const noexcept { return flags_ != nullptr; }

private:
    py::object array_;
    const bool* flags_ = nullptr;
    std::size_t size_ = 0;
};

// Where the bad elements of an array result are flagged (with OnError::none).
class BadFlags {
public:
    BadFlags(std::size_t size, OnError mode) {
        if (mode != OnError::none) return;
        py::array_t<bool> array(static_cast<py::ssize_t>(size));
        flags_ = array.mutable_data();
        std::fill(flags_, flags_ + size, false);
        array_ = std::move(array);
    }
    void set(std::size_t index, bool bad) noexcept {
        if (flags_) flags_[index] = bad;
    }
    // The flags from index on, as bytes of 0 or 1 (what a bool holds); null
    // when there are none.
    [[nodiscard]] std::uint8_t* from(std::size_t index) const noexcept {
        return flags_ ? reinterpret_cast<std::uint8_t*>(flags_ + index) : nullptr;
    }
    [[nodiscard]] py::object result() const { return flags_ ? array_ : py::object(py::none()); }

private:
    py::object array_;
    bool* flags_ = nullptr;
};

// The elements of a buffer as its reader gives them (needs no GIL): the
// numbers of a NumberBufferReader, the texts of a StrBufferReader. Every
// element has the right type.
template <typename Reader>
class BufferElements {
public:
    static constexpr bool needs_gil = false;
    explicit BufferElements(std::unique_ptr<Reader> reader) : reader_(std::move(reader)) {}
    [[nodiscard]] std::size_t size() const noexcept { return reader_->size(); }
    template <typename Out>
    std::size_t read(Out&& out, std::size_t room, std::size_t) noexcept(noexcept(reader_->read(out, room))) {
        return reader_->read(out, room);
    }
    void raise_type_failure() const noexcept {}

private:
    std::unique_ptr<Reader> reader_;
};

// ---- Encoding ----------------------------------------------------------

// The numbers of an iterable's items (needs the GIL). With OnError::raise it
// stops after a bad number, so that it is reported before any later element
// of the wrong type.
class ItemAids {
public:
    static constexpr bool needs_gil = true;
    ItemAids(PyObject* iterable, OnError mode) : items_(iterable), mode_(mode) {}

    std::size_t read(Aid* out, std::size_t room, std::size_t first_index) {
        std::size_t count = 0;
        while (count < room) {
            const py::object item = items_.next();
            if (!item) break;
            if (!is_aid_element_type(item.ptr()))
                throw py::type_error(element_prefix(first_index + count) + aid_type_failure(item.ptr()));
            out[count] = read_aid_element(item.ptr());
            ++count;
            if (mode_ == OnError::raise && out[count - 1].check != AidCheck::ok) break;
        }
        return count;
    }

private:
    Items items_;
    OnError mode_;
};

// The ids handed back as a list of str (None for a bad number).
class IdList {
public:
    static constexpr bool needs_gil = true;
    explicit IdList(std::size_t reserved) : list_(reserved) {}
    void write(std::size_t, const Aid* numbers, const char* ids, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            list_.add(numbers[i].check == AidCheck::ok ? new_ascii(ids + i * bvid::id_length, bvid::id_length)
                                                       : new_none());
    }
    py::list finish() { return list_.finish(); }

private:
    ResultList list_;
};

// The array a caller gave for the results (bvid's Python code has checked
// its dtype, shape and that it shares no memory with the input): checked
// again here for what writing into it needs, a one-dimensional writeable
// C-contiguous array of `size` elements of `item_size` bytes.
py::array given_array(PyObject* out, std::size_t size, std::size_t item_size) {
    if (!py::isinstance<py::array>(out)) throw py::type_error("out must be a NumPy array");
    auto array = py::reinterpret_borrow<py::array>(out);
    const bool fits = array.ndim() == 1 && static_cast<std::size_t>(array.size()) == size &&
                      static_cast<std::size_t>(array.itemsize()) == item_size && array.writeable() &&
                      (array.flags() & py::array::c_style) != 0;
    if (!fits) throw py::value_error("out must be a writeable contiguous array of the result's dtype and size");
    return array;
}

// A new array of `size` U12 elements, uninitialised. NumPy zero-fills a new
// array of str with calloc, which skips its large-page hint: each 4 KB page
// of the 48 MB a million ids take is then faulted in one by one, which costs
// more than the conversion (several times more in a virtual machine). An
// array of as many UCS-4 code units, seen as U12, gets the hint.
py::array new_id_array(std::size_t size) {
    return py::array_t<std::uint32_t>(static_cast<py::ssize_t>(size * bvid::id_length)).view("U12");
}

// The ids written into a NumPy array of U12 (an empty str for a bad number).
class IdArray {
public:
    static constexpr bool needs_gil = false;
    IdArray(std::size_t size, OnError mode, PyObject* out)
        : ids_(out == Py_None ? new_id_array(size) : given_array(out, size, bvid::id_length * 4)),
          chars_(static_cast<char32_t*>(ids_.mutable_data())),
          bad_(size, mode) {}
    void write(std::size_t first_index, const Aid* numbers, const char* ids, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            char32_t* out = chars_ + (first_index + i) * bvid::id_length;
            const bool ok = numbers[i].check == AidCheck::ok;
            for (std::size_t k = 0; k < bvid::id_length; ++k)
                out[k] = ok ? static_cast<char32_t>(ids[i * bvid::id_length + k]) : U'\0';
            bad_.set(first_index + i, !ok);
        }
    }
    // The ids of count elements from first_index, as encode_many wrote them
    // (twelve zero bytes for a bad number).
    void write_ids(std::size_t first_index, const char* ids, std::size_t count) noexcept {
        char32_t* out = chars_ + first_index * bvid::id_length;
        for (std::size_t k = 0; k < count * bvid::id_length; ++k)
            out[k] = static_cast<char32_t>(static_cast<unsigned char>(ids[k]));
    }
    [[nodiscard]] std::uint8_t* bad_flags(std::size_t first_index) const noexcept { return bad_.from(first_index); }
    py::tuple finish() { return py::make_tuple(ids_, bad_.result()); }

private:
    py::array ids_;
    char32_t* chars_;
    BadFlags bad_;
};

template <typename Source, typename Sink>
void encode_all(Source& source, Sink& sink, const Mask& mask, OnError mode, std::size_t expected) {
    std::size_t block = first_block_size(expected);
    std::vector<Aid> numbers(block);
    std::vector<char> ids(block * bvid::id_length);
    for (std::size_t first_index = 0;;) {
        std::size_t count = 0;
        const auto convert = [&] {
            if constexpr (!Source::needs_gil) count = source.read(numbers.data(), block, first_index);
            for (std::size_t i = 0; i < count; ++i) {
                Aid& number = numbers[i];
                if (mask && mask[first_index + i]) number.check = AidCheck::missing;
                if (number.check == AidCheck::ok && !bvid::encode_to(number.value, &ids[i * bvid::id_length]))
                    number.check = AidCheck::too_large;
            }
            if constexpr (!Sink::needs_gil) sink.write(first_index, numbers.data(), ids.data(), count);
        };
        if constexpr (Source::needs_gil) {
            count = source.read(numbers.data(), block, first_index);
            run_block(count, convert);
        } else {
            run_block(std::min(block, source.size() - first_index), convert);
        }
        if (count == 0) break;
        if (mode == OnError::raise) {
            for (std::size_t i = 0; i < count; ++i)
                if (numbers[i].check != AidCheck::ok) raise_invalid(aid_failure(numbers[i]), first_index + i);
        }
        if constexpr (Sink::needs_gil) sink.write(first_index, numbers.data(), ids.data(), count);
        first_index += count;
        if (count == block && block < block_size) {
            block = next_block_size(block);
            numbers.resize(block);
            ids.resize(block * bvid::id_length);
        }
    }
}

template <typename Sink>
void encode_from(PyObject* aids, Sink& sink, const Mask& mask, OnError mode, std::size_t expected) {
    if (std::unique_ptr<NumberBufferReader> reader = NumberBufferReader::open(aids)) {
        BufferElements<NumberBufferReader> source(std::move(reader));
        encode_all(source, sink, mask, mode, source.size());
    } else {
        ItemAids source(aids, mode);
        encode_all(source, sink, mask, mode, expected);
    }
}

// ---- Decoding ----------------------------------------------------------

// The texts of an iterable's items (needs the GIL). An item of the wrong
// type ends the reading; a bad text before it is still reported first.
class ItemTexts {
public:
    static constexpr bool needs_gil = true;
    ItemTexts(PyObject* iterable, Reading reading)
        : items_(iterable), expected_(reading == Reading::bv_id ? "a BV id" : "an identifier") {}

    std::size_t read(Texts& texts, std::size_t room, std::size_t first_index) {
        texts.clear();
        while (!type_failure_ && texts.size() < room) {
            const py::object item = items_.next();
            if (!item) break;
            if (PyUnicode_Check(item.ptr())) {
                texts.add(Utf8(item.ptr()).view());
            } else if (is_missing(item.ptr())) {
                texts.add_missing();
            } else {
                type_failure_ = element_prefix(first_index + texts.size()) + "a str expected for " + expected_ +
                                ", not " + type_name(item.ptr());
            }
        }
        return texts.size();
    }
    void raise_type_failure() const {
        if (type_failure_) throw py::type_error(*type_failure_);
    }

private:
    Items items_;
    const char* expected_;
    std::optional<std::string> type_failure_;
};

// The numbers handed back as a list of int (None for a bad text).
class NumberList {
public:
    static constexpr bool needs_gil = true;
    explicit NumberList(std::size_t reserved) : list_(reserved) {}
    void write(std::size_t, const std::uint64_t* numbers, const std::uint8_t* decoded, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            list_.add(decoded[i] ? PyLong_FromUnsignedLongLong(numbers[i]) : new_none());
    }
    py::list finish() { return list_.finish(); }

private:
    ResultList list_;
};

// The numbers written into an int64 array (0 for a bad text).
class NumberArray {
public:
    static constexpr bool needs_gil = false;
    NumberArray(std::size_t size, OnError mode, PyObject* out)
        : numbers_(out == Py_None ? py::array_t<std::int64_t>(static_cast<py::ssize_t>(size))
                                  : py::array_t<std::int64_t>(given_array(out, size, sizeof(std::int64_t)))),
          out_(numbers_.mutable_data()),
          bad_(size, mode) {}
    void write(std::size_t first_index, const std::uint64_t* numbers, const std::uint8_t* decoded,
               std::size_t count) noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            out_[first_index + i] = decoded[i] ? static_cast<std::int64_t>(numbers[i]) : 0;
            bad_.set(first_index + i, !decoded[i]);
        }
    }
    // Where decode_many writes the numbers from first_index on (0 for a bad text).
    [[nodiscard]] std::uint64_t* numbers(std::size_t first_index) const noexcept {
        return reinterpret_cast<std::uint64_t*>(out_ + first_index);
    }
    [[nodiscard]] std::uint8_t* bad_flags(std::size_t first_index) const noexcept { return bad_.from(first_index); }
    py::tuple finish() { return py::make_tuple(numbers_, bad_.result()); }

private:
    py::array_t<std::int64_t> numbers_;
    std::int64_t* out_;
    BadFlags bad_;
};

template <typename Source, typename Sink>
void decode_all(Source& source, Sink& sink, const Mask& mask, OnError mode, Reading reading, std::size_t expected) {
    std::size_t block = first_block_size(expected);
    Texts texts;
    texts.reserve(block);
    std::vector<std::uint64_t> numbers(block);
    std::vector<std::uint8_t> decoded(block);
    for (std::size_t first_index = 0;;) {
        std::size_t count = 0;
        const auto convert = [&] {
            if constexpr (!Source::needs_gil) count = source.read(texts, block, first_index);
            for (std::size_t i = 0; i < count; ++i) {
                if (mask && mask[first_index + i]) texts.set_missing(i);
                decoded[i] = !texts.missing(i) && read_text(texts[i], reading, numbers[i]);
            }
            if constexpr (!Sink::needs_gil) sink.write(first_index, numbers.data(), decoded.data(), count);
        };
        if constexpr (Source::needs_gil) {
            count = source.read(texts, block, first_index);
            run_block(count, convert);
        } else {
            run_block(std::min(block, source.size() - first_index), convert);
        }
        if (mode == OnError::raise) {
            for (std::size_t i = 0; i < count; ++i)
                if (!decoded[i])
                    raise_invalid(texts.missing(i) ? missing_failure : text_failure(texts[i], reading),
                                  first_index + i);
        }
        if constexpr (Sink::needs_gil) sink.write(first_index, numbers.data(), decoded.data(), count);
        first_index += count;
        if (count < block) break;
        if (block < block_size) {
            block = next_block_size(block);
            texts.reserve(block);
            numbers.resize(block);
            decoded.resize(block);
        }
    }
    source.raise_type_failure();
}

template <typename Sink>
void decode_from(PyObject* texts, Sink& sink, const Mask& mask, OnError mode, Reading reading, std::size_t expected) {
    if (std::unique_ptr<StrBufferReader> reader = StrBufferReader::open(texts)) {
        BufferElements<StrBufferReader> source(std::move(reader));
        decode_all(source, sink, mask, mode, reading, source.size());
    } else {
        ItemTexts source(texts, reading);
        decode_all(source, sink, mask, mode, reading, expected);
    }
}

// ---- Arrays converted in bulk -------------------------------------------

// An array of integers, or of ids twelve characters wide, with no mask, is
// converted by the library's bulk calls (bvid/many.h), with the widest
// kernels of the implementation in use, and nothing made per element. Each
// returns false, having converted nothing that counts, for any other array,
// and when errors="raise" meets a bad element: the general reading then
// converts it again and raises the error it reports for that element.

bool encode_in_bulk(PyObject* aids, IdArray& sink, OnError mode) {
    const std::unique_ptr<NumberBufferReader> reader = NumberBufferReader::open(aids);
    if (!reader || !reader->integers()) return false;
    const std::size_t size = reader->size();
    const std::size_t block = std::min(size, bulk_block_size);
    std::vector<std::uint64_t> scratch(block);
    std::vector<char> ids(block * bvid::id_length);
    bool bad_found = false;
    run_block(size, [&] {
        for (std::size_t first_index = 0; first_index < size;) {
            const auto [numbers, count] = reader->read_integers(scratch.data(), block);
            const std::size_t first_bad = bvid::encode_many(numbers, count, ids.data(), sink.bad_flags(first_index));
            if (first_bad < count && mode == OnError::raise) {
                bad_found = true;
                return;
            }
            sink.write_ids(first_index, ids.data(), count);
            first_index += count;
        }
    });
    return !bad_found;
}

bool decode_in_bulk(PyObject* texts, NumberArray& sink, OnError mode) {
    const std::unique_ptr<StrBufferReader> reader = StrBufferReader::open(texts);
    if (!reader || !reader->twelve_wide()) return false;
    const std::size_t size = reader->size();
    const std::size_t block = std::min(size, bulk_block_size);
    std::vector<char> scratch(block * bvid::id_length);
    bool bad_found = false;
    run_block(size, [&] {
        for (std::size_t first_index = 0; first_index < size;) {
            const auto [ids, count] = reader->read_ids(scratch.data(), block);
            const std::size_t first_bad =
                bvid::decode_many(ids, count, sink.numbers(first_index), sink.bad_flags(first_index));
            if (first_bad < count && mode == OnError::raise) {
                bad_found = true;
                return;
            }
            first_index += count;
        }
    });
    return !bad_found;
}

// The length of a one-dimensional array.
std::size_t array_size(PyObject* array) {
    const Py_ssize_t size = PyObject_Length(array);
    if (size < 0) throw py::error_already_set();
    return static_cast<std::size_t>(size);
}

}  // namespace

OnError on_error(std::string_view errors) {
    if (errors == "raise") return OnError::raise;
    if (errors == "none") return OnError::none;
    throw py::value_error("errors must be \"raise\" or \"none\", not " + shown(errors));
}

py::list encode_list(PyObject* aids, OnError mode) {
    reject_single_str(aids, "AV numbers");
    const std::size_t expected = reserved_items(aids);
    IdList sink(expected);
    encode_from(aids, sink, Mask(Py_None), mode, expected);
    return sink.finish();
}

py::list decode_list(PyObject* texts, OnError mode, Reading reading) {
    reject_single_str(texts, reading == Reading::bv_id ? "BV ids" : "identifiers");
    const std::size_t expected = reserved_items(texts);
    NumberList sink(expected);
    ItemTexts source(texts, reading);
    decode_all(source, sink, Mask(Py_None), mode, reading, expected);
    return sink.finish();
}

py::tuple encode_array(PyObject* aids, PyObject* mask, OnError mode, PyObject* out) {
    const std::size_t size = array_size(aids);
    IdArray sink(size, mode, out);
    if (mask == Py_None && encode_in_bulk(aids, sink, mode)) return sink.finish();
    encode_from(aids, sink, Mask(mask), mode, size);
    return sink.finish();
}

py::tuple decode_array(PyObject* texts, PyObject* mask, OnError mode, Reading reading, PyObject* out) {
    const std::size_t size = array_size(texts);
    NumberArray sink(size, mode, out);
    if (mask == Py_None && reading == Reading::bv_id && decode_in_bulk(texts, sink, mode)) return sink.finish();
    decode_from(texts, sink, Mask(mask), mode, reading, size);
    return sink.finish();
}

}  // namespace bvid_python
