#!/usr/bin/env python3
"""Fails when a document names a file of the repository that does not exist.

Reads every Markdown file of the repository (README.md, CONTRIBUTING.md, docs/, the folders'
READMEs) and checks each name in backticks that is meant as a repository path:
- a path with "/" (`platform/FileOpen.cpp`, `win32/Win32Backend.cpp` beside the document,
  `platform/RegistryStore` for a header/source pair, `tests/fuzz/` for a folder) must exist from
  the repository's root or from the document's folder;
- a bare source or script name (`Canvas.h`, `LayerCheck.cmake`) must exist somewhere in the tree
  (lower-case headers such as `curl.h` are libraries');
- a program named by its folder (`bench/effects/effects_frames`) must be built by that folder's
  CMakeLists.txt.
Names of what a run or a build makes (`build/...`, `~/...`, `/etc/...`, `C:\\...`, names with
placeholders such as `<date>` or `NAME`) are not repository paths and are passed over.
Usage: check_doc_paths.py REPOSITORY_ROOT   (prints each missing name; exit code 1 when any)
       check_doc_paths.py --self-test          (the rules above on small trees of its own)
"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".cmake", ".sh", ".py", ".md")
SKIP_DIRS = {".git", "node_modules"}
# Made by a build, a run or the machine, not kept in the repository.
GENERATED_PREFIXES = ("build", "~", "/", "$", "%", "http:", "https:", "file:", ".ci/", "-")


def repository_files(root):
    files, dirs = set(), set()
    for folder, subdirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        subdirs[:] = [d for d in subdirs if d not in SKIP_DIRS and not d.startswith("build")]
        if rel != ".":
            dirs.add(rel.replace(os.sep, "/"))
        for name in names:
            files.add(os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/"))
    return files, dirs


def is_candidate(token):
    if not token or token.startswith(GENERATED_PREFIXES):
        return False
    # Placeholders, patterns, commands, options and Windows paths are not names of files.
    if re.search(r"[\s<>*{}=\\|:?,;()\[\]'\"@]", token):
        return False
    # A part in capitals stands for any name (`regressions/HARNESS/`).
    if any(re.fullmatch(r"[A-Z][A-Z0-9_]*", part) for part in token.split("/")):
        return False
    if "/" in token:
        return re.fullmatch(r"[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)*/?", token) is not None
    # Our headers are named for their class (CamelCase); a lower-case header is a library's.
    if token.endswith((".h", ".hpp")) and not token[0].isupper():
        return False
    return token.endswith(SOURCE_SUFFIXES) and re.fullmatch(r"[A-Za-z0-9_+-][A-Za-z0-9_.+-]*", token) is not None


def exists(root, token, doc_dir, files, dirs, basenames):
    bare = token.rstrip("/")
    if "/" not in token:
        return bare in basenames
    for base in ("", doc_dir):
        path = os.path.normpath(os.path.join(base, bare)).replace(os.sep, "/")
        if path in files or path in dirs:
            return True
        # A header/source pair named without its suffix.
        if any(path + suffix in files for suffix in (".h", ".cpp", ".hpp")):
            return True
        # A program the folder's CMakeLists.txt builds.
        folder, _, name = path.rpartition("/")
        if folder + "/CMakeLists.txt" in files and re.search(
                r"add_executable\(\s*" + re.escape(name) + r"[\s)]", read(root, folder + "/CMakeLists.txt")):
            return True
    return False


def read(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8") as handle:
        return handle.read()


def missing_names(root):
    files, dirs = repository_files(root)
    basenames = {f.rsplit("/", 1)[-1] for f in files}
    missing = []
    for doc in sorted(f for f in files if f.endswith(".md")):
        doc_dir = os.path.dirname(doc)
        text = read(root, doc)
        # Fenced blocks hold commands and output, not references.
        text = re.sub(r"```.*?```", lambda block: "\n" * block.group(0).count("\n"), text, flags=re.S)
        for line_no, line in enumerate(text.splitlines(), 1):
            for token in re.findall(r"`([^`\n]+)`", line):
                if is_candidate(token) and not exists(root, token, doc_dir, files, dirs, basenames):
                    missing.append(f"{doc}:{line_no}: `{token}` does not exist")
    return missing


# (what the tree holds besides the document, the document's folder, its text, the names reported)
SELF_TEST_CASES = [
    (["a/File.cpp"], "", "`a/File.cpp` and `a/` and `a`", []),
    (["a/File.cpp"], "", "`a/Gone.cpp`", ["a/Gone.cpp"]),
    (["a/File.h"], "", "`a/File` names a pair", []),
    (["a/b/Inner.cpp"], "a", "`b/Inner.cpp` beside the document", []),
    (["a/b/Inner.cpp"], "", "`b/Inner.cpp` from the root", ["b/Inner.cpp"]),
    (["deep/Canvas.h"], "", "`Canvas.h` anywhere, `Missing.h` nowhere", ["Missing.h"]),
    ([], "", "`build/x/y`, `~/.cache/z`, `/etc/x.ini`, `C:\\Program Files`, `logs/<date>.log`", []),
    ([], "", "`MoveloSetup.exe`, `--replay`, `ctest -L unit`, `https://a/b`", []),
    ([], "", "`curl.h`, `.cpp`, `gone.sh`", ["gone.sh"]),
    ([], "", "`seeds/NAME/`, `docs/GONE.md`", ["docs/GONE.md"]),
    (["p/CMakeLists.txt"], "", "`p/tool` is built", ["p/tool"]),
    (["q/CMakeLists.txt"], "", "`q/tool` is built", []),
    ([], "", "```\n`fenced/Gone.cpp`\n```\n`after/Gone.cpp`", ["after/Gone.cpp"]),
]


def self_test():
    import tempfile
    failed = 0
    for held, doc_dir, text, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            for rel in held:
                os.makedirs(os.path.join(root, os.path.dirname(rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as handle:
                    handle.write("add_executable(tool main.cpp)\n" if rel == "q/CMakeLists.txt" else "")
            os.makedirs(os.path.join(root, doc_dir), exist_ok=True)
            with open(os.path.join(root, doc_dir, "DOC.md"), "w", encoding="utf-8") as handle:
                handle.write(text)
            found = [re.search(r"`([^`]+)`", entry).group(1) for entry in missing_names(root)]
            if found != expected:
                print(f"self-test: {text!r}: reported {found}, expected {expected}")
                failed += 1
    print(f"self-test: {len(SELF_TEST_CASES) - failed} cases right, {failed} wrong")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    missing = missing_names(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "."))
    for entry in missing:
        print(entry)
    if missing:
        print(f"{len(missing)} names of missing files in the documents")
        return 1
    print("every file the documents name exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
