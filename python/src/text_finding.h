// bvid.find_all: where each identifier of a str stands.
#pragma once

#include "python_api.h"

namespace bvid_python {

// The identifiers of a text (a str), in order, as the library's TextFinder
// finds them: those text mode converts and the BV ids after "bvid=". Each is
// an instance of found_type, a tuple subclass (bvid.FoundId), holding
// (start, end, AV number, "av" or "bv"), where start and end are str indices.
[[nodiscard]] py::list find_all(PyObject* text, PyObject* found_type);

}  // namespace bvid_python
