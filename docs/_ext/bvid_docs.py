"""The site's own Sphinx steps: Doxygen's XML of the public headers and a
page section for each header, the performance figures from the committed
benchmark run, the sizes of the npm package's module and of the offline
page from the build of web/, and man pages rendered from their scdoc
source."""
import base64
import gzip
import re
import shutil
import subprocess
import sys
from pathlib import Path

from docutils import nodes
from docutils.parsers.rst import Directive
from sphinx.errors import ExtensionError

docs = Path(__file__).resolve().parent.parent
root = docs.parent
generated = docs / "_generated"
headers = root / "bvid/include/bvid"


def tool(name):
    path = shutil.which(name)
    if path is None:
        raise ExtensionError(f"{name} is not installed (docs/build.sh installs what the docs need)")
    return path


def run_doxygen():
    """Doxygen's XML of bvid/include/bvid/*.h (not detail/), comments marked by doxygen_comments.py."""
    out = generated / "doxygen"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    settings = {
        "PROJECT_NAME": "bvid",
        "INPUT": str(headers),
        "FILE_PATTERNS": "*.h",
        "RECURSIVE": "NO",
        "INPUT_FILTER": f'"{sys.executable} {docs / "_ext/doxygen_comments.py"}"',
        "FILTER_SOURCE_FILES": "NO",
        "STRIP_FROM_PATH": str(headers.parent),
        "OUTPUT_DIRECTORY": str(out),
        "GENERATE_XML": "YES",
        "GENERATE_HTML": "NO",
        "GENERATE_LATEX": "NO",
        "EXTRACT_ALL": "YES",
        "EXTRACT_PRIVATE": "NO",
        "EXCLUDE_SYMBOLS": "bvid::detail detail",
        "ENABLE_PREPROCESSING": "YES",
        "MACRO_EXPANSION": "YES",
        "EXPAND_ONLY_PREDEF": "YES",
        "PREDEFINED": "BVID_API=",
        "MARKDOWN_SUPPORT": "YES",
        "QUIET": "YES",
        "WARNINGS": "NO",
        "WARN_IF_UNDOCUMENTED": "NO",
    }
    config = "".join(f"{key} = {value}\n" for key, value in settings.items())
    subprocess.run([tool("doxygen"), "-"], input=config, text=True, check=True, cwd=out)


def header_comment(header):
    """The comment at the top of a header, shown as it is written there
    (its prose lists and code examples read as they are)."""
    lines = []
    for line in header.read_text(encoding="utf-8").splitlines():
        if not line.startswith("//"):
            break
        lines.append("   " + line)
    return [".. code-block:: cpp", ""] + lines + [""] if lines else []


def write_header_sections():
    """One section for each public header, found by glob, so that a new
    header shows up by itself: its own comment, then what it declares, in
    the order of the header (the members of namespace bvid by Doxygen's
    location of each)."""
    import xml.etree.ElementTree as ET

    xml = generated / "doxygen/xml"
    members = {}  # header -> [(line, directive)]
    namespace = ET.parse(xml / "namespacebvid.xml").getroot()
    kinds = {"function": "doxygenfunction", "enum": "doxygenenum", "variable": "doxygenvariable",
             "typedef": "doxygentypedef"}
    for member in namespace.iter("memberdef"):
        location = member.find("location")
        directive = kinds.get(member.get("kind"))
        if directive:
            members.setdefault(location.get("file"), []).append(
                (int(location.get("line")), f".. {directive}:: bvid::{member.findtext('name')}"))
    for inner in namespace.iter("innerclass"):
        compound = ET.parse(xml / f"{inner.get('refid')}.xml").getroot().find("compounddef")
        location = compound.find("location")
        directive = "doxygenclass" if compound.get("kind") == "class" else "doxygenstruct"
        members.setdefault(location.get("file"), []).append(
            (int(location.get("line")), f".. {directive}:: {inner.text}\n   :members:\n   :undoc-members:"))
    for path in sorted(xml.glob("*_8h.xml")):
        compound = ET.parse(path).getroot().find("compounddef")
        for define in compound.iter("memberdef"):
            if define.get("kind") == "define":
                location = define.find("location")
                members.setdefault(location.get("file"), []).append(
                    (int(location.get("line")), f".. doxygendefine:: {define.findtext('name')}"))

    lines = []
    for header in sorted(headers.glob("*.h")):
        if header.name == "export.h":  # the export macro only
            continue
        name = f"bvid/{header.name}"
        lines += [name, "-" * len(name), ""] + header_comment(header)
        for _, directive in sorted(members.get(name, [])):
            lines += [directive, ""]
    (generated / "cpp-headers.rst").write_text("\n".join(lines), encoding="utf-8")


def write_performance():
    sys.path.insert(0, str(docs / "performance"))
    import figures

    figures.write(docs / "performance/data", generated)


def write_web_sizes():
    """The sizes of web/dist/bvid.js, of the WebAssembly module embedded in
    it (base64) and of the offline page web/dist/index.html, as the last
    build of web/ (npm run build) made them, each also compressed with gzip
    as a web server would send it."""
    dist = root / "web/dist"
    package, page = dist / "bvid.js", dist / "index.html"
    if not (package.exists() and page.exists()):
        text = "The sizes are shown here once `web/` is built (`npm run build`)."
    else:
        def size(data):
            return f"{len(data) / 1000:.1f} kB ({len(gzip.compress(data, 9)) / 1000:.1f} kB with gzip)"

        code = package.read_bytes()
        embedded = max(re.findall(rb"'([A-Za-z0-9+/]{1000,}={0,2})'", code), key=len, default=None)
        module = f", of which the WebAssembly module is {size(base64.b64decode(embedded))}" if embedded else ""
        text = (f"As built with these docs: `dist/bvid.js` is {size(code)}{module}; "
                f"the offline page `dist/index.html` is {size(page.read_bytes())}.")
    (generated / "web-sizes.md").write_text(text + "\n", encoding="utf-8")


def generate(app):
    generated.mkdir(exist_ok=True)
    run_doxygen()
    write_header_sections()
    write_performance()
    write_web_sizes()


class ManPage(Directive):
    """.. bvid-man-page:: src/abtrans.1.scd

    The man page, turned into roff by scdoc and into HTML by mandoc, as the
    Windows zip's bvconv.html is made."""

    required_arguments = 1

    def run(self):
        source = root / self.arguments[0]
        self.state.document.settings.env.note_dependency(str(source))
        roff = subprocess.run([tool("scdoc")], stdin=source.open("rb"), capture_output=True, check=True).stdout
        html = subprocess.run([tool("mandoc"), "-man", "-Thtml", "-Ofragment"], input=roff,
                              capture_output=True, check=True).stdout.decode("utf-8")
        return [nodes.raw("", f'<div class="man-page">{html}</div>', format="html")]


def setup(app):
    app.connect("builder-inited", generate)
    app.add_directive("bvid-man-page", ManPage)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
