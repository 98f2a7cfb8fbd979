#!/usr/bin/env python3
"""The narrow-path check (cmake/narrow_open_check.py) on small sources: each way a file can be
opened by a narrow path is found, the wide forms and excused lines pass, and a whole folder tree
is judged with the Windows-only folders in and the others out."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "cmake", "narrow_open_check.py")
spec = importlib.util.spec_from_file_location("narrow_open_check", CHECKER)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

FOUND = [
    ("declared ifstream", 'void f(const std::string& p) { std::ifstream in(p, std::ios::binary); }'),
    ("declared ofstream with braces", 'void f(std::string p) { std::ofstream out{p}; }'),
    ("fstream", 'void f(std::string p) { std::fstream io(p); }'),
    ("temporary", 'void f(std::string p) { std::ofstream(p).put(1); }'),
    ("c_str of a string", 'void f(std::string p) { std::ifstream in(p.c_str()); }'),
    ("literal name", 'void f() { std::ifstream in("C:\\\\x.txt"); }'),
    ("open later", 'void f(std::string p) { std::ifstream in;\n in.open(p); }'),
    ("open through a pointer", 'void f(std::ofstream* out, std::string p) { out->open(p); }'),
    ("basic_ifstream", 'void f(std::string p) { std::basic_ifstream<char> in(p); }'),
    ("without std::", 'using namespace std; void f(string p) { ifstream in(p); }'),
    ("split over lines", 'void f(std::string p) {\n  std::ifstream in(\n      p,\n      std::ios::binary);\n}'),
    ("fopen", 'void f(const char* p) { FILE* f = fopen(p, "rb"); }'),
    ("std::fopen", 'void f(const char* p) { auto* f = std::fopen(p, "rb"); }'),
    ("::fopen", 'void f(const char* p) { auto* f = ::fopen(p, "rb"); }'),
    ("freopen", 'void f(const char* p) { freopen(p, "w", stdout); }'),
    ("fopen of a path's string", 'void f(std::filesystem::path p) { fopen(p.string().c_str(), "rb"); }'),
    ("a reason that is empty", 'void f(std::string p) {\n  std::ifstream in(p);  // narrow-open-ok:\n}'),
]

PASSED = [
    ("filesystem path made", 'void f(std::wstring p) { std::ifstream in(std::filesystem::path(p)); }'),
    ("fs::path made", 'void f(std::wstring p) { std::ofstream out(fs::path(p), std::ios::app); }'),
    ("ToPath", 'void f(std::wstring p) { std::ifstream in(platform::ToPath(p)); }'),
    ("Utf8ToPath", 'void f(std::string p) { std::ofstream(platform::Utf8ToPath(p)).put(1); }'),
    ("a path parameter", 'void f(const std::filesystem::path& p) { std::ifstream in(p, std::ios::binary); }'),
    ("a path member joined", 'struct O { fs::path folder; };\nvoid f(O o) { std::ofstream(o.folder / "x"); }'),
    ("a path opened later", 'void f(fs::path p) { std::ifstream in;\n in.open(p); }'),
    ("a stream without a name", 'std::ifstream in;\nstd::ofstream out;'),
    ("_wfopen", 'void f(const wchar_t* p) { _wfopen(p, L"rb"); }'),
    ("excused on the line", 'void f(std::string p) { std::ifstream in(p);  // narrow-open-ok: ASCII test name\n}'),
    ("excused above", 'void f(const char* p) {\n  // narrow-open-ok: Linux only, never built for Windows\n  fopen(p, "r");\n}'),
    ("in a comment", '// std::ifstream in(path) would read the ANSI code page\n/* fopen(p) */'),
    ("in a string", 'const char* help = "std::ifstream in(path); fopen(name)";'),
    ("in a raw string", 'const char* help = R"x(std::ifstream in(path))x";'),
    ("a name that only ends alike", 'void f(std::string p) { my_fopen(p); wfopen_s(p); }'),
]


class NarrowOpenCheck(unittest.TestCase):
    def test_each_narrow_form_is_found_once(self):
        for what, source in FOUND:
            with self.subTest(what):
                self.assertEqual(len(check.findings_in("x.cpp", source)), 1, source)

    def test_wide_and_excused_forms_pass(self):
        for what, source in PASSED:
            with self.subTest(what):
                self.assertEqual(check.findings_in("x.cpp", source), [], source)

    def test_a_finding_names_its_file_and_line(self):
        found = check.findings_in("ui/A.cpp", "int a;\n\nvoid f(std::string p) { std::ifstream in(p); }")
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].startswith("ui/A.cpp:3: "), found[0])

    def test_a_tree_is_judged_without_the_folders_windows_never_builds(self):
        with tempfile.TemporaryDirectory() as root:
            narrow = 'void f(std::string p) { std::ifstream in(p); }\n'
            files = {
                "ui/Window.cpp": narrow,
                "platform/win32/Thing.cpp": narrow,
                "platform/posix/Thing.cpp": narrow,
                "toolkit/cairo/Canvas.cpp": narrow,
                "toolkit/sdl/Backend.cpp": narrow,
                "demo/tests/DemoTest.cpp": narrow,
                "ui/Notes.txt": narrow,
                "state/Clean.h": 'void f(const fs::path& p) { std::ifstream in(p); }\n',
            }
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            run = subprocess.run([sys.executable, CHECKER, root, "ui", "platform", "toolkit", "demo", "state"],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            named = sorted(line.split(":")[0] for line in run.stdout.splitlines() if ":" in line and
                           "narrow path" in line)
            self.assertEqual(named, ["platform/win32/Thing.cpp", "ui/Window.cpp"], run.stdout)
            os.remove(os.path.join(root, "ui/Window.cpp"))
            os.remove(os.path.join(root, "platform/win32/Thing.cpp"))
            clean = subprocess.run([sys.executable, CHECKER, root, "ui", "platform", "toolkit", "demo", "state"],
                                   capture_output=True, text=True)
            self.assertEqual(clean.returncode, 0, clean.stdout)


if __name__ == "__main__":
    unittest.main()
