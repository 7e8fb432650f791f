// The library's implementations as the package shows them, and the one
// BVID_IMPLEMENTATION names, chosen when the module is imported.
#pragma once

#include "python_api.h"

namespace bvid_python {

// Chooses the implementation BVID_IMPLEMENTATION names, when it is set and
// not empty. ImportError, with the library's reason and the names available
// here, for a name that is none or that this machine cannot run: the module
// is then not imported, rather than converting with another one.
void choose_implementation_from_environment();

// Every implementation, in the order of choice, each made with
// make(name, description, available).
[[nodiscard]] py::list implementations(py::handle make);

// The name of the implementation in use.
[[nodiscard]] py::str active_implementation();

}  // namespace bvid_python
