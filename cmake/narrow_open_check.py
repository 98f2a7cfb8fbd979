#!/usr/bin/env python3
"""Refuses a file opened by a narrow path in code built for Windows.

With mingw, std::ifstream, std::ofstream and std::fstream opened by a std::string or char path, and
fopen, read the name in the ANSI code page: a folder named in another script (an account such as
"Jürgen" or "日本") cannot be opened. The wide path is std::filesystem::path made from the wide text
(platform::ToPath), or the platform's FileOpen.

Accepted without a word: a stream opened by an expression that starts with a path-making call
(std::filesystem::path(...), fs::path(...), ToPath(...), Utf8ToPath(...)), or by a name this file
declares as a std::filesystem::path. Anything else needs a reason, on the line or the line above:

    // narrow-open-ok: <why this name is always ASCII, or never reaches Windows>

Usage: narrow_open_check.py <source root> <folder>... ; prints each finding, exits 1 when any.
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
# Folders whose code the Windows build never compiles.
NOT_BUILT_FOR_WINDOWS = {"posix", "cairo", "sdl", "tests"}
MARKER = re.compile(r"narrow-open-ok:\s*\S")
STREAM = r"(?:std\s*::\s*)?(?:basic_)?[io]?fstream(?:\s*<[^<>;]*>)?"
# A stream made with a name: declared ("std::ifstream in(path" / "{path"), or a temporary.
STREAM_WITH_NAME = re.compile(r"\b" + STREAM + r"\s*(?:[A-Za-z_]\w*\s*)?[({]")
STREAM_VARIABLE = re.compile(r"\b" + STREAM + r"\s*(?:const\s*)?[&*]*\s*([A-Za-z_]\w*)\s*[;({=,)]")
FOPEN = re.compile(r"(?<![\w.])(?:std\s*::\s*|::\s*)?(?:fopen|freopen|fopen64)\s*\(")
PATH_TYPE = r"(?:std\s*::\s*filesystem\s*::\s*|fs\s*::\s*|filesystem\s*::\s*)path"
PATH_DECLARATION = re.compile(r"\b" + PATH_TYPE + r"\b(?:\s*const)?\s*[&*]*\s*([A-Za-z_]\w*)\s*[;=({,)]")
PATH_MAKERS = re.compile(r"^(?:" + PATH_TYPE + r"\s*[({]|(?:::)?(?:platform\s*::\s*)?(?:Utf8ToPath|ToPath)\s*\()")


def strip_comments_and_strings(text):
    """The text with comments and literals blanked, line breaks kept, so positions keep their lines."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def first_argument(text, start):
    """The text from `start` (just after an opening bracket) to the first top-level ',' or close."""
    depth = 0
    for j in range(start, len(text)):
        c = text[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return text[start:j].strip()
            depth -= 1
        elif c == "," and depth == 0:
            return text[start:j].strip()
    return text[start:].strip()


def leading_name(argument):
    """The last name of the leading chain: "m_options.folder / x" gives "folder"."""
    m = re.match(r"^((?:[A-Za-z_]\w*\s*(?:\.|->|::)\s*)*)([A-Za-z_]\w*)", argument)
    return m.group(2) if m else None


def findings_in(path, text):
    code = strip_comments_and_strings(text)
    lines = text.split("\n")
    path_names = set(PATH_DECLARATION.findall(code))
    stream_names = set(STREAM_VARIABLE.findall(code))
    found = []

    def line_of(pos):
        return code.count("\n", 0, pos) + 1

    def excused(line):
        here = lines[line - 1] if line - 1 < len(lines) else ""
        above = lines[line - 2] if line >= 2 else ""
        return bool(MARKER.search(here) or MARKER.search(above))

    def judge(pos, argument, form):
        if not argument:
            return
        if PATH_MAKERS.match(argument):
            return
        name = leading_name(argument)
        if name is not None and name in path_names:
            return
        line = line_of(pos)
        if not excused(line):
            found.append("%s:%d: %s opened by a narrow path: %s" % (path, line, form, argument))

    for m in STREAM_WITH_NAME.finditer(code):
        judge(m.start(), first_argument(code, m.end()), "stream")
    for name in stream_names:
        for m in re.finditer(r"\b" + re.escape(name) + r"\s*(?:\.|->)\s*open\s*\(", code):
            judge(m.start(), first_argument(code, m.end()), "stream")
    for m in FOPEN.finditer(code):
        line = line_of(m.start())
        if not excused(line):
            found.append("%s:%d: fopen takes a narrow path: %s" % (path, line, first_argument(code, m.end())))
    return found


def sources(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        if os.path.isfile(base):
            yield base
            continue
        for here, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in NOT_BUILT_FOR_WINDOWS)
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(here, name)


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    root = argv[1]
    findings = []
    for path in sources(root, argv[2:]):
        with open(path, encoding="utf-8", errors="replace") as f:
            findings += findings_in(os.path.relpath(path, root), f.read())
    for line in findings:
        print(line)
    if findings:
        print("%d narrow-path open(s): open through the wide path, or give the reason with "
              "'// narrow-open-ok: <why>'" % len(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
