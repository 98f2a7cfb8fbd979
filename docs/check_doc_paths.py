#!/usr/bin/env python3
"""Fails when a document names a file of the repository that does not exist.

Reads every Markdown file of the repository (README.md, CONTRIBUTING.md, docs/, the folders'
READMEs) and checks each name in backticks that is meant as a repository path:
- a path with "/" (`platform/FileOpen.cpp`, `win32/Win32Backend.cpp` beside the document,
  `platform/RegistryStore` for a header/source pair, `tests/fuzz/` for a folder) must exist from
  the repository's root or from the document's folder;
- a bare source or script name (`Canvas.h`, `LayerCheck.cmake`) must exist somewhere in the tree;
- a program named by its folder (`bench/effects/effects_frames`) must be built by that folder's
  CMakeLists.txt.
Names of what a run or a build makes (`build/...`, `~/...`, `/etc/...`, `C:\\...`, names with
placeholders such as `<date>` or `NAME`) are not repository paths and are passed over.
Usage: check_doc_paths.py REPOSITORY_ROOT   (prints each missing name; exit code 1 when any)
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
    if re.search(r"[\s<>*{}=\\|:?,;()\[\]'\"@]", token) or re.search(r"[A-Z]{4,}", token):
        return False
    if "/" in token:
        return re.fullmatch(r"[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)*/?", token) is not None
    return token.endswith(SOURCE_SUFFIXES) and re.fullmatch(r"[A-Za-z0-9_.+-]+", token) is not None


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


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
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
    for entry in missing:
        print(entry)
    if missing:
        print(f"{len(missing)} names of missing files in the documents")
        return 1
    print("every file the documents name exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
