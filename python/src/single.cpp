#include "single.h"

#include <cstdint>

#include "aid.h"
#include "bvid/id51.h"
#include "id_text.h"
#include "python_text.h"
#include "text_rewriting.h"

namespace bvid_python {

namespace {

py::object read_one(PyObject* text, Reading reading) {
    require_str(text, reading == Reading::bv_id ? "a BV id" : "an identifier");
    const Utf8 utf8(text);
    std::uint64_t av = 0;
    if (!read_text(utf8.view(), reading, av)) raise_invalid(text_failure(utf8.view(), reading));
    return steal(PyLong_FromUnsignedLongLong(av));
}

}  // namespace

py::object encode(PyObject* aid) {
    const Aid number = read_aid(aid);
    bvid::Id id{};
    if (number.check != AidCheck::ok || !bvid::encode(number.value, id)) raise_invalid(aid_failure(number));
    return steal(PyUnicode_FromStringAndSize(id.data(), static_cast<Py_ssize_t>(id.size())));
}

py::object decode(PyObject* bvid) { return read_one(bvid, Reading::bv_id); }

py::object parse(PyObject* text) { return read_one(text, Reading::any_form); }

py::object convert_line(PyObject* text, PyObject* to, bool blank_allowed) {
    require_str(text, "an identifier");
    const bvid::Target target = target_named(to);
    const Utf8 utf8(text);
    const bvid::Parsed parsed = bvid::parse(utf8.view());
    if (blank_allowed && parsed.form == bvid::Form::blank && parsed.problem == bvid::Problem::none) return py::str();
    char converted[bvid::max_converted_length];
    const std::size_t length = parsed.problem == bvid::Problem::none ? bvid::write_as(parsed, target, converted) : 0;
    if (length == 0) raise_invalid(text_failure(utf8.view(), Reading::any_form));
    return steal(PyUnicode_FromStringAndSize(converted, static_cast<Py_ssize_t>(length)));
}

}  // namespace bvid_python
