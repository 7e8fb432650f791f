#include "many.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "aid.h"
#include "bvid/id51.h"
#include "id_text.h"
#include "int_buffer.h"
#include "python_text.h"

namespace bvid_python {

namespace {

std::string element_prefix(std::size_t index) { return "element " + std::to_string(index) + ": "; }

[[noreturn]] void element_failure(std::size_t index, const std::string& why) {
    raise_value_error(element_prefix(index) + why);
}

void reject_single_str(PyObject* object, const char* what) {
    if (PyUnicode_Check(object) || PyBytes_Check(object))
        raise_type_error(std::string("an iterable of ") + what + " expected, not a single " + type_name(object));
}

// Calls take(index, item) for each item of an iterable, until take returns false.
template <typename Take>
void for_each_item(PyObject* iterable, Take take) {
    const Ref iterator(checked(PyObject_GetIter(iterable)));
    for (std::size_t index = 0;; ++index) {
        const Ref item(PyIter_Next(iterator.get()));
        if (!item) {
            if (PyErr_Occurred()) throw PythonError{};
            return;
        }
        if (!take(index, item.get())) return;
    }
}

std::size_t length_hint(PyObject* iterable) {
    const Py_ssize_t hint = PyObject_LengthHint(iterable, 0);
    if (hint < 0) {
        PyErr_Clear();
        return 0;
    }
    return static_cast<std::size_t>(hint);
}

// The texts of many strs in one block of bytes.
class Texts {
public:
    void reserve(std::size_t count) {
        ends_.reserve(count);
        bytes_.reserve(count * bvid::id_length);
    }
    void add(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    [[nodiscard]] std::size_t size() const noexcept { return ends_.size(); }
    [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// A list of n items made by make(i), a new reference or nullptr with a Python
// error set.
template <typename Make>
Ref make_list(std::size_t n, Make make) {
    Ref list(checked(PyList_New(static_cast<Py_ssize_t>(n))));
    for (std::size_t i = 0; i < n; ++i) {
        PyObject* item = make(i);
        if (!item) throw PythonError{};
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list;
}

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

}  // namespace

OnError on_error(std::string_view errors) {
    if (errors == "raise") return OnError::raise;
    if (errors == "none") return OnError::none;
    raise_value_error("errors must be \"raise\" or \"none\", not " + shown(errors));
}

Ref encode_many(PyObject* aids, OnError mode) {
    reject_single_str(aids, "AV numbers");
    std::vector<Aid> numbers;
    if (!read_int_buffer(aids, numbers)) {
        numbers.reserve(length_hint(aids));
        for_each_item(aids, [&](std::size_t index, PyObject* item) {
            if (!is_aid_type(item)) raise_type_error(element_prefix(index) + aid_type_failure(item));
            numbers.push_back(read_aid(item));
            if (mode == OnError::raise && numbers.back().check != AidCheck::ok)
                element_failure(index, aid_failure(numbers.back()));
            return true;
        });
    }
    if (mode == OnError::raise) {
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i].check != AidCheck::ok) element_failure(i, aid_failure(numbers[i]));
    }

    std::vector<char> ids(numbers.size() * bvid::id_length);
    {
        const GilReleased unlocked;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i].check == AidCheck::ok && !bvid::encode_to(numbers[i].value, &ids[i * bvid::id_length]))
                numbers[i].check = AidCheck::too_large;
    }

    return make_list(numbers.size(), [&](std::size_t i) {
        return numbers[i].check == AidCheck::ok ? new_ascii(&ids[i * bvid::id_length], bvid::id_length) : new_none();
    });
}

Ref decode_many(PyObject* bvids, OnError mode) {
    reject_single_str(bvids, "BV ids");
    Texts texts;
    texts.reserve(length_hint(bvids));
    // A wrong type ends the reading; a bad id before it is still reported first.
    std::optional<std::string> type_failure;
    for_each_item(bvids, [&](std::size_t index, PyObject* item) {
        if (!PyUnicode_Check(item)) {
            type_failure = element_prefix(index) + "a str expected for a BV id, not " + type_name(item);
            return false;
        }
        texts.add(Utf8(item).view());
        return true;
    });

    std::vector<std::uint64_t> numbers(texts.size());
    std::vector<std::uint8_t> decoded(texts.size());
    {
        const GilReleased unlocked;
        for (std::size_t i = 0; i < texts.size(); ++i) decoded[i] = bvid::decode(texts[i], numbers[i]);
    }

    if (mode == OnError::raise) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (!decoded[i]) element_failure(i, decode_failure(texts[i]));
    }
    if (type_failure) raise_type_error(*type_failure);

    return make_list(texts.size(), [&](std::size_t i) {
        return decoded[i] ? PyLong_FromUnsignedLongLong(numbers[i]) : new_none();
    });
}

}  // namespace bvid_python
