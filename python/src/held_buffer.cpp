#include "held_buffer.h"

#include <algorithm>
#include <bit>
#include <string>

namespace bvid_python {

std::unique_ptr<HeldBuffer> HeldBuffer::open(PyObject* object) {
    if (!PyObject_CheckBuffer(object)) return nullptr;
    std::unique_ptr<HeldBuffer> buffer(new HeldBuffer);
    if (PyObject_GetBuffer(object, &buffer->view_, PyBUF_RECORDS_RO) != 0) {
        buffer->view_.obj = nullptr;  // nothing to release
        throw py::error_already_set();
    }
    std::string_view format = buffer->full_format();
    if (!format.empty() && std::string_view("@=<>!").find(format.front()) != std::string_view::npos) {
        buffer->byte_order_ = format.front();
        format.remove_prefix(1);
    }
    if (format == "O") return nullptr;  // Python objects: iterate them
    constexpr bool little_endian = std::endian::native == std::endian::little;
    const char order = buffer->byte_order_;
    buffer->swapped_ = order == '<' ? !little_endian : (order == '>' || order == '!') ? little_endian : false;
    buffer->format_ = format;
    return buffer;
}

HeldBuffer::~HeldBuffer() {
    if (view_.obj) PyBuffer_Release(&view_);
}

void HeldBuffer::require_one_dimension() const {
    if (view_.ndim != 1)
        throw py::value_error("a one-dimensional array expected, not one of " + std::to_string(view_.ndim) +
                              " dimensions");
}

HeldBuffer::Run HeldBuffer::next(std::size_t room) noexcept {
    const std::size_t count = std::min(room, size() - position_);
    const Py_ssize_t stride = view_.strides ? view_.strides[0] : view_.itemsize;
    const char* at = static_cast<const char*>(view_.buf) + static_cast<Py_ssize_t>(position_) * stride;
    position_ += count;
    return {at, stride, count};
}

}  // namespace bvid_python
