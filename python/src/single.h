// One identifier a call: bvid.encode, bvid.decode, bvid.parse. Each returns
// a new reference.
#pragma once

#include "python_api.h"

namespace bvid_python {

// The BV id of an AV number (an int). InvalidIdError below 0 or above max_av,
// TypeError for anything but an int.
[[nodiscard]] py::object encode(PyObject* aid);

// The AV number of a BV id (a str). InvalidIdError for anything but a real id.
[[nodiscard]] py::object decode(PyObject* bvid);

// The AV number of any form bvconv reads: number, "av" number, BV id, video link.
[[nodiscard]] py::object parse(PyObject* text);

// The other form of any form bvconv reads, as bvconv's line mode writes it
// ("AV170001", "BV17x411w7KC"), or the form `to` names ("bv", "av"). A text
// of nothing but white space gives an empty str when blank_allowed (a blank
// line of input), InvalidIdError otherwise (an argument).
[[nodiscard]] py::object convert_line(PyObject* text, PyObject* to, bool blank_allowed);

}  // namespace bvid_python
