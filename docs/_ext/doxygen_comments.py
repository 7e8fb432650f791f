"""Doxygen's input filter for the public headers: their comments are plain
// comments, written to be read in the header; this marks them for Doxygen.

- The comment at the top of a header describes the header (\\file).
- A block of // lines right before a declaration documents it (///).
- A // comment after a declaration on its line documents that line (///<),
  with the // lines right below it at its column.
- Comments inside function bodies, and blocks followed by a blank line,
  stay plain comments.

Usage: doxygen_comments.py HEADER (the filtered text goes to standard output)
"""
import re
import sys

SCOPE = re.compile(r"\b(namespace|class|struct|enum|union)\b")


def code_of(line):
    """The line without its // comment (none of the headers puts // in a string)."""
    at = line.find("//")
    return line if at < 0 else line[:at]


def filter_header(lines):
    out = []
    i = 0
    # The header's own comment.
    if lines and lines[0].lstrip().startswith("//"):
        out.append("/// \\file")
        while i < len(lines) and lines[i].lstrip().startswith("//"):
            out.append(lines[i].replace("//", "///", 1))
            i += 1
    stack = []       # for each open brace: True for a scope (namespace, class, enum), False for a body
    statement = ""   # the code since the last ; { or }
    while i < len(lines):
        line = lines[i]
        stripped = line.lstrip()
        in_body = any(not scope for scope in stack)
        if stripped.startswith("//") and not in_body and out and "///<" in out[-1] \
                and out[-1].index("///<") == line.index("//"):
            out.append(line.replace("//", "///<", 1))  # the trailing comment goes on
            i += 1
            continue
        if stripped.startswith("//") and not in_body:
            block = []
            while i < len(lines) and lines[i].lstrip().startswith("//"):
                block.append(lines[i])
                i += 1
            documents = i < len(lines) and lines[i].strip() != "" and not lines[i].lstrip().startswith("#")
            out.extend(b.replace("//", "///", 1) if documents else b for b in block)
            continue
        code = code_of(line)
        if not in_body and "//" in line and code.strip() and code.rstrip().endswith((";", ",")) \
                and not code.strip().startswith("#"):
            line = code + line[len(code):].replace("//", "///<", 1)
        for ch in code:
            if ch == "{":
                stack.append(bool(SCOPE.search(statement)) and "(" not in statement)
                statement = ""
            elif ch == "}":
                if stack:
                    stack.pop()
                statement = ""
            elif ch == ";":
                statement = ""
            else:
                statement += ch
        out.append(line)
        i += 1
    return out


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read().split("\n")
    sys.stdout.write("\n".join(filter_header(text)))
