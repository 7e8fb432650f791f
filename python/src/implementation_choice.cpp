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
    if (!choice.chosen) throw py::import_error("BVID_IMPLEMENTATION: " + choice.error);
}

py::list implementations(py::handle make) {
    py::list all;
    for (const bvid::Implementation& implementation : bvid::implementations())
        all.append(make(to_str(implementation.name), to_str(implementation.description), implementation.available));
    return all;
}

py::str active_implementation() { return to_str(bvid::active_implementation()); }

}  // namespace bvid_python
