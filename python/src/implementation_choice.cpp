#include "implementation_choice.h"

#include <cstdlib>
#include <string>

#include "bvid/implementation.h"

namespace bvid_python {

namespace {

py::str to_str(std::string_view text) { return py::str(text.data(), text.size()); }

}  // namespace

void choose_implementation_from_environment() {
    // The process's environment, which os.environ writes through to.
    const char* const name = std::getenv("BVID_IMPLEMENTATION");
    if (name == nullptr || *name == '\0') return;
    const bvid::ImplementationChoice choice = bvid::choose_implementation(name);
    if (choice.chosen) return;
    // The name is bytes of the environment, perhaps not UTF-8: bytes that
    // are not are shown as escapes (\xff), rather than the message lost.
    const std::string message = "BVID_IMPLEMENTATION: " + choice.error;
    const py::str text =
        steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "backslashreplace"));
    throw py::import_error(std::string(text));
}

py::list implementations(py::handle make) {
    py::list all;
    for (const bvid::Implementation& implementation : bvid::implementations())
        all.append(make(to_str(implementation.name), to_str(implementation.description), implementation.available));
    return all;
}

py::str active_implementation() { return to_str(bvid::active_implementation()); }

}  // namespace bvid_python
