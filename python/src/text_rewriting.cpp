#include "text_rewriting.h"

#include <string>
#include <string_view>

#include "bvid/text.h"
#include "python_text.h"

namespace bvid_python {

bvid::Target target_named(PyObject* to) {
    if (to == Py_None) return bvid::Target::other;
    require_str(to, "to");
    const std::string_view name = Utf8(to).view();
    if (name == "bv") return bvid::Target::bv;
    if (name == "av") return bvid::Target::av;
    throw py::value_error("to must be \"bv\", \"av\" or None, not " + shown(name));
}

py::object convert_text(PyObject* text, PyObject* to) {
    require_str(text, "a text");
    const bvid::Target target = target_named(to);
    const Utf8 utf8(text);
    std::string converted;
    if (utf8.view().size() >= min_text_without_gil) {
        const py::gil_scoped_release unlocked;
        converted = bvid::convert_text(utf8.view(), target, bvid::TextEncoding::utf8);
    } else {
        converted = bvid::convert_text(utf8.view(), target, bvid::TextEncoding::utf8);
    }
    return from_utf8(converted);
}

}  // namespace bvid_python
