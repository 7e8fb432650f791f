#include "aid.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "bvid/id51.h"
#include "bvid/parse.h"
#include "missing.h"
#include "python_text.h"

namespace bvid_python {

namespace {

bool is_numpy_bool(PyObject* object) noexcept {
    const char* name = Py_TYPE(object)->tp_name;
    return std::strcmp(name, "numpy.bool_") == 0 || std::strcmp(name, "numpy.bool") == 0;
}

Aid aid_from_long(PyObject* number) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    if (overflow > 0) {
        const unsigned long long large = PyLong_AsUnsignedLongLong(number);
        if (large == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
            PyErr_Clear();  // above 2^64 - 1: too large to show
            return {AidCheck::too_large, false, 0};
        }
        return aid_from_unsigned(large);
    }
    if (overflow < 0) return {AidCheck::negative, false, 0};
    if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
    return aid_from_signed(value);
}

std::string shown_double(double number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

}  // namespace

Aid aid_from_signed(std::int64_t number) noexcept {
    if (number < 0) return {AidCheck::negative, true, static_cast<std::uint64_t>(number)};
    return aid_from_unsigned(static_cast<std::uint64_t>(number));
}

Aid aid_from_unsigned(std::uint64_t number) noexcept {
    return {number > bvid::max_av ? AidCheck::too_large : AidCheck::ok, true, number};
}

Aid aid_from_double(double number) noexcept {
    if (std::isnan(number)) return {AidCheck::missing, false, 0};
    if (number < 0) return {AidCheck::negative, false, 0, number};
    if (number > static_cast<double>(bvid::max_av)) return {AidCheck::too_large, false, 0, number};
    if (number != std::floor(number)) return {AidCheck::fraction, false, 0, number};
    return aid_from_unsigned(static_cast<std::uint64_t>(number));
}

bool is_aid_type(PyObject* object) noexcept {
    if (PyLong_Check(object)) return !PyBool_Check(object);
    return PyIndex_Check(object) && !is_numpy_bool(object);
}

bool is_aid_element_type(PyObject* object) {
    return is_missing(object) || PyFloat_Check(object) || is_numpy_float(object) || is_aid_type(object);
}

std::string aid_type_failure(PyObject* object) { return "an int expected for an AV number, not " + type_name(object); }

Aid read_aid(PyObject* object) {
    if (!is_aid_type(object)) throw py::type_error(aid_type_failure(object));
    if (PyLong_Check(object)) return aid_from_long(object);
    const py::object number(steal(PyNumber_Index(object)));
    return aid_from_long(number.ptr());
}

Aid read_aid_element(PyObject* object) {
    if (is_missing(object)) return {AidCheck::missing, false, 0};
    if (PyFloat_Check(object)) return aid_from_double(PyFloat_AS_DOUBLE(object));
    if (is_numpy_float(object)) {
        const double number = PyFloat_AsDouble(object);
        if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        return aid_from_double(number);
    }
    return read_aid(object);
}

Failure aid_failure(const Aid& aid) {
    std::string shown;
    if (aid.known)
        shown = aid.check == AidCheck::negative ? std::to_string(static_cast<std::int64_t>(aid.value))
                                                : std::to_string(aid.value);
    else if (aid.real != 0)
        shown = shown_double(aid.real);
    switch (aid.check) {
        case AidCheck::negative:
            return {shown, "a negative number"};
        case AidCheck::too_large:
            return {shown, std::string(bvid::describe(bvid::Problem::number_too_large))};
        case AidCheck::fraction:
            return {shown, "not a whole number"};
        case AidCheck::missing:
            return {"", "a missing value"};
        case AidCheck::ok:
            break;
    }
    return {shown, "no problem"};
}

}  // namespace bvid_python
