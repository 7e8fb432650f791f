// A list handed back to Python, made only once all its items are.
#pragma once

#include <cstddef>
#include <vector>

#include "python_api.h"

namespace bvid_python {

// The items of the list returned, held here until the last one is made: a
// list with empty slots must never be reachable (an input iterator or another
// thread walking gc.get_objects() would touch them), so the list is made and
// filled in one step at the end, with nothing run in between.
class ResultList {
public:
    explicit ResultList(std::size_t reserved) { items_.reserve(reserved); }

    // Takes over item, a new reference (nullptr: a Python exception is set).
    void add(PyObject* item) { items_.push_back(steal(item)); }

    // The list of the items, in order.
    py::list finish() {
        py::list list(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), items_[i].release().ptr());
        items_.clear();
        return list;
    }

private:
    std::vector<py::object> items_;
};

}  // namespace bvid_python
