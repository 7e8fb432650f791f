// The extension module bvid._core: the library's conversions for Python.
#include <pybind11/pybind11.h>

#include "bvid/id51.h"
#include "bvid/version.h"
#include "many.h"
#include "python_text.h"
#include "python_ref.h"
#include "single.h"
#include "text_rewriting.h"

namespace py = pybind11;

namespace {

constexpr const char* module_doc = R"(AV numbers and BV ids of bilibili videos, converted exactly.

Every id the site uses today: AV numbers 0 to MAX_AID (2**51 - 1) and their
twelve-character BV ids.

    >>> import bvid
    >>> bvid.encode(170001)
    'BV17x411w7KC'
    >>> bvid.decode("BV17x411w7KC")
    170001
    >>> bvid.parse("https://www.bilibili.com/video/av170001/?p=2")
    170001
)";

constexpr const char* encode_doc = R"(encode(aid: int) -> str

The BV id of an AV number.

Raises ValueError for a number below 0 or above MAX_AID, TypeError for
anything that is not an int (bools included; NumPy integers are ints).

    >>> encode(170001)
    'BV17x411w7KC'
)";

constexpr const char* decode_doc = R"(decode(bvid: str) -> int

The AV number of a BV id: "BV" in any case, then "1" and nine symbols
(case-sensitive). Nothing else, not even white space, is part of the id.

Raises ValueError for a text that is no real id, with the reason bvconv
gives; TypeError for anything that is not a str.

    >>> decode("bv17x411w7KC")
    170001
)";

constexpr const char* parse_doc = R"(parse(text: str) -> int

The AV number of any form bvconv reads in line mode: a number ("170001"),
an AV number ("av170001", "AV170001"), a BV id, or a link to a video page on
bilibili.com or one of its subdomains. White space around it is ignored.

Raises ValueError, with the reason, for anything else; TypeError for
anything that is not a str.

    >>> parse("https://m.bilibili.com/video/BV17x411w7KC?p=2")
    170001
)";

constexpr const char* encode_many_doc = R"(encode_many(aids: Iterable[int] | buffer, errors: str = "raise") -> list[str | None]

The BV ids of many AV numbers: any iterable of ints, or a one-dimensional
buffer of integers (a NumPy integer array of any width, signed or not, an
array.array, a memoryview), read without a Python object for each number.
The conversion runs without holding the GIL.

errors="raise": a bad number raises ValueError naming its index.
errors="none": a bad number (negative, above MAX_AID) gives None.
A non-int element raises TypeError naming its index in both modes.

    >>> encode_many([170001, -1], errors="none")
    ['BV17x411w7KC', None]
)";

constexpr const char* decode_many_doc = R"(decode_many(bvids: Iterable[str], errors: str = "raise") -> list[int | None]

The AV numbers of many BV ids (any iterable of strs), as decode reads them.
The conversion runs without holding the GIL.

errors="raise": a text that is no real id raises ValueError naming its index.
errors="none": such a text gives None.
A non-str element raises TypeError naming its index in both modes.

    >>> decode_many(["BV17x411w7KC", "BV1zzzzzzzzz"], errors="none")
    [170001, None]
)";

constexpr const char* convert_text_doc = R"(convert_text(text: str, to: str | None = None) -> str

The text with every identifier in it converted where it stands, as
`bvconv --text` does; every other character is kept. An identifier is "av"
and a number, or a real BV id, with no ASCII letter or digit right before or
after it. A bare number is never touched.

to=None converts each to the other form: a BV id to "av" and its number, an
AV number to its BV id. to="bv" converts only AV numbers, to="av" only BV
ids; the others stay as they are. Any other `to` raises ValueError. A long
text is converted without holding the GIL.

    >>> convert_text("see av170001.")
    'see BV17x411w7KC.'
)";

bvid_python::OnError mode_of(py::handle errors) {
    bvid_python::require_str(errors.ptr(), "errors");
    return bvid_python::on_error(bvid_python::Utf8(errors.ptr()).view());
}

// The conversions work on the C API: they return new references and throw
// PythonError with a Python exception set.
py::object owned(bvid_python::Ref result) { return py::reinterpret_steal<py::object>(result.release()); }

}  // namespace

PYBIND11_MODULE(_core, m) {
    py::options options;
    options.disable_function_signatures();  // each docstring states its own, with the real types
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const bvid_python::PythonError&) {
            // the Python exception is set already
        }
    });

    m.doc() = module_doc;
    m.attr("MAX_AID") = py::int_(bvid::max_av);
    m.attr("__version__") = bvid::version;

    m.def(
        "encode", [](py::handle aid) { return owned(bvid_python::encode(aid.ptr())); }, py::arg("aid"), encode_doc);
    m.def(
        "decode", [](py::handle bvid) { return owned(bvid_python::decode(bvid.ptr())); }, py::arg("bvid"),
        decode_doc);
    m.def(
        "parse", [](py::handle text) { return owned(bvid_python::parse(text.ptr())); }, py::arg("text"), parse_doc);
    m.def(
        "encode_many",
        [](py::handle aids, py::handle errors) {
            return owned(bvid_python::encode_many(aids.ptr(), mode_of(errors)));
        },
        py::arg("aids"), py::arg("errors") = "raise", encode_many_doc);
    m.def(
        "decode_many",
        [](py::handle bvids, py::handle errors) {
            return owned(bvid_python::decode_many(bvids.ptr(), mode_of(errors)));
        },
        py::arg("bvids"), py::arg("errors") = "raise", decode_many_doc);
    m.def(
        "convert_text",
        [](py::handle text, py::handle to) { return owned(bvid_python::convert_text(text.ptr(), to.ptr())); },
        py::arg("text"), py::arg("to") = py::none(), convert_text_doc);
}
