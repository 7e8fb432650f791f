# The documentation site, built with Sphinx (docs/build.sh builds and tests
# it; `sphinx-build -W docs OUT` works too once bvid is importable).
import re
import sys
from pathlib import Path

docs = Path(__file__).resolve().parent
root = docs.parent
sys.path.insert(0, str(docs / "_ext"))

project = "bvid"
author = "The bvid authors"
copyright = "the bvid authors, MIT license"
release = re.search(r'#define BVID_VERSION_STRING "([0-9.]+)"',
                    (root / "bvid/include/bvid/version.h").read_text()).group(1)
version = release

extensions = [
    "myst_parser",
    "breathe",
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "bvid_docs",
]
source_suffix = {".md": "markdown", ".rst": "restructuredtext"}
exclude_patterns = ["_generated", "_build", "examples", "performance", "tests", "README.md"]
myst_heading_anchors = 3
myst_enable_extensions = ["deflist"]

# The C++ API: Doxygen's XML of the public headers (bvid_docs runs Doxygen),
# read by Breathe.
breathe_projects = {"bvid": str(docs / "_generated/doxygen/xml")}
breathe_default_project = "bvid"
breathe_default_members = ("members",)
primary_domain = "cpp"
highlight_language = "text"

# The Python API: the installed package (docs/build.sh installs the working
# tree's into a virtual environment first).
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
autodoc_typehints_format = "short"
autodoc_preserve_defaults = True

html_theme = "furo"
html_title = f"bvid {release}"
html_static_path = []
html_show_sourcelink = False
html_copy_source = False

# The Python examples, run by Sphinx's doctest builder: those of the pages
# and those of the package's docstrings, which name its functions bare.
doctest_global_setup = "import bvid\nfrom bvid import *"
