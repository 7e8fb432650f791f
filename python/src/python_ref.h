// The few pieces of the Python C API the conversions need, without pybind11
// (which only the module definition includes, so the build stays short):
// an owned reference, raising exceptions, letting go of the GIL.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <string>

namespace bvid_python {

// Thrown when a Python exception is set; the module hands it to Python as is.
struct PythonError {};

// Sets a Python exception and throws PythonError.
[[noreturn]] inline void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw PythonError{};
}
[[noreturn]] inline void raise_type_error(const std::string& message) { raise(PyExc_TypeError, message); }
[[noreturn]] inline void raise_value_error(const std::string& message) { raise(PyExc_ValueError, message); }

// Throws PythonError (an exception is set) for a null result.
inline PyObject* checked(PyObject* result) {
    if (!result) throw PythonError{};
    return result;
}

// An owned (strong) reference.
class Ref {
public:
    Ref() noexcept = default;
    explicit Ref(PyObject* owned) noexcept : object_(owned) {}  // takes over a new reference
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(other.release()) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Py_XDECREF(object_);
            object_ = other.release();
        }
        return *this;
    }
    ~Ref() { Py_XDECREF(object_); }

    [[nodiscard]] PyObject* get() const noexcept { return object_; }
    [[nodiscard]] PyObject* release() noexcept {
        PyObject* object = object_;
        object_ = nullptr;
        return object;
    }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    PyObject* object_ = nullptr;
};

// Lets other Python threads run for its lifetime. Nothing in its scope may
// touch a Python object.
class GilReleased {
public:
    GilReleased() noexcept : state_(PyEval_SaveThread()) {}
    ~GilReleased() { PyEval_RestoreThread(state_); }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

private:
    PyThreadState* state_;
};

}  // namespace bvid_python
