// The integers of a buffer (NumPy integer arrays, array.array, memoryview),
// read without a Python object for each.
#pragma once

#include <vector>

#include "aid.h"
#include "python_ref.h"

namespace bvid_python {

// Appends the numbers of a one-dimensional buffer of integers (any size,
// signed or not, either byte order) to aids and returns true; returns false,
// with nothing read, for an object that exports no buffer. TypeError for a
// buffer of anything else (floats, bools, structures), ValueError for a
// buffer of more than one dimension.
[[nodiscard]] bool read_int_buffer(PyObject* object, std::vector<Aid>& aids);

}  // namespace bvid_python
