// The extension module bvid._bvid: the library's conversions, each a plain
// function of Python objects. The package bvid (python/bvid/__init__.py)
// wraps them in ordinary Python functions, which carry the signatures, the
// documentation and the types, and pickle by reference.
#include "bvid/id51.h"
#include "bvid/version.h"
#include "exception_state.h"
#include "implementation_choice.h"
#include "many.h"
#include "python_api.h"
#include "python_text.h"
#include "single.h"
#include "text_finding.h"
#include "text_rewriting.h"

namespace {

namespace py = pybind11;
using bvid_python::Reading;

bvid_python::OnError mode_of(py::handle errors) {
    bvid_python::require_str(errors.ptr(), "errors");
    return bvid_python::on_error(bvid_python::Utf8(errors.ptr()).view());
}

Reading reading_of(bool any_form) { return any_form ? Reading::any_form : Reading::bv_id; }

// The function, made to ready the calling thread's exception state before
// anything else (exception_state.h says why).
template <typename Result, typename... Arguments>
auto state_readied(Result (*function)(Arguments...)) {
    return [function](Arguments... arguments) -> Result {
        bvid_python::ready_exception_state();
        return function(arguments...);
    };
}

}  // namespace

PYBIND11_MODULE(_bvid, m) {
    bvid_python::ready_exception_state();  // of the importing thread
    bvid_python::choose_implementation_from_environment();
    m.doc() = "The conversions of the package bvid; use them through bvid.";
    m.attr("MAX_AID") = py::int_(bvid::max_av);
    m.attr("VERSION") = bvid::version;

    m.def("implementations", [](py::handle make) { return bvid_python::implementations(make); });
    m.def("implementation", [] { return bvid_python::active_implementation(); });

    m.def("encode", state_readied(+[](py::handle aid) { return bvid_python::encode(aid.ptr()); }));
    m.def("decode", state_readied(+[](py::handle bvid) { return bvid_python::decode(bvid.ptr()); }));
    m.def("parse", state_readied(+[](py::handle text) { return bvid_python::parse(text.ptr()); }));
    m.def("encode_list", state_readied(+[](py::handle aids, py::handle errors) {
              return bvid_python::encode_list(aids.ptr(), mode_of(errors));
          }));
    m.def("decode_list", state_readied(+[](py::handle texts, py::handle errors, bool any_form) {
              return bvid_python::decode_list(texts.ptr(), mode_of(errors), reading_of(any_form));
          }));
    m.def("encode_array", state_readied(+[](py::handle aids, py::handle mask, py::handle errors, py::handle out) {
              return bvid_python::encode_array(aids.ptr(), mask.ptr(), mode_of(errors), out.ptr());
          }));
    m.def("decode_array",
          state_readied(+[](py::handle texts, py::handle mask, py::handle errors, bool any_form, py::handle out) {
              return bvid_python::decode_array(texts.ptr(), mask.ptr(), mode_of(errors), reading_of(any_form),
                                               out.ptr());
          }));
    m.def("convert_line", state_readied(+[](py::handle text, py::handle to, bool blank_allowed) {
              return bvid_python::convert_line(text.ptr(), to.ptr(), blank_allowed);
          }));
    m.def("find_all", state_readied(+[](py::handle text, py::handle found_type) {
              return bvid_python::find_all(text.ptr(), found_type.ptr());
          }));
    m.def("convert_text", state_readied(+[](py::handle text, py::handle to) {
              return bvid_python::convert_text(text.ptr(), to.ptr());
          }));
}
