// Many identifiers a call: bvid.encode_many, bvid.decode_many,
// bvid.parse_many. The inputs are read into C++ a block at a time, converted
// without the GIL, then handed back as a list (for iterables) or written into
// a NumPy array (for arrays, with no Python object per element).
#pragma once

#include <string_view>

#include "id_text.h"
#include "python_api.h"

namespace bvid_python {

// What a bad element does: raise InvalidIdError naming its index, or become
// None (a masked element in an array).
enum class OnError { raise, none };

// The mode an `errors` argument names: "raise" or "none"; ValueError otherwise.
[[nodiscard]] OnError on_error(std::string_view errors);

// The BV ids of an iterable of numbers (ints, floats, missing values) or of
// a one-dimensional buffer of numbers, as a list.
[[nodiscard]] py::list encode_list(PyObject* aids, OnError mode);

// The AV numbers of an iterable of strs (or missing values), as a list.
[[nodiscard]] py::list decode_list(PyObject* texts, OnError mode, Reading reading);

// The BV ids of a one-dimensional array of numbers (integers, floats, or
// objects), as a NumPy array of str (U12) of the same length, and with
// OnError::none a bool array that is true for each bad element (with an
// empty str). mask: a contiguous bool array, true for missing elements, or None.
// out: None, or the array to write the ids into (U12, of the same length,
// contiguous, sharing no memory with aids), which is then the one returned.
[[nodiscard]] py::tuple encode_array(PyObject* aids, PyObject* mask, OnError mode, PyObject* out);

// The AV numbers of a one-dimensional array of str (U), bytes (S) or
// objects, as an int64 array, and a bool array as for encode_array (0 for a
// bad element). out: None, or an int64 array to write into, as for encode_array.
[[nodiscard]] py::tuple decode_array(PyObject* texts, PyObject* mask, OnError mode, Reading reading, PyObject* out);

}  // namespace bvid_python
