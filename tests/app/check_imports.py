#!/usr/bin/env python3
"""The DLLs a Windows exe binds, read from its file on the build machine.

Usage: check_imports.py NM EXE ALLOWED_DELAY_LOADED...

Fails unless every DLL the loader binds at start is on Windows' KnownDLLs list (those the loader
maps from the system folder only, never from beside the exe), and every delay-loaded DLL is one
of ALLOWED_DELAY_LOADED (bound later, from the system folder, by our delay-load hook). Prints both
lists.
"""
import struct
import subprocess
import sys

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10 22H2 and
# Windows 11 23H2 (the entries both carry, lower-cased; the wow64/xtajit helpers left out).
# ntdll.dll is not listed there but is mapped into every process before anything else.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll", "ntdll.dll",
}


class Image:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE image")
        sections = struct.unpack_from("<H", data, pe + 6)[0]
        optional_size = struct.unpack_from("<H", data, pe + 20)[0]
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not a PE32+ image")
        self.image_base = struct.unpack_from("<Q", data, optional + 24)[0]
        self.directories = optional + 112
        table = optional + optional_size
        self.sections = []
        for i in range(sections):
            s = table + 40 * i
            vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, s + 8)
            self.sections.append((va, max(vsize, raw_size), raw))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError("address 0x%x in no section" % rva)

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        rva, size = struct.unpack_from("<II", self.data, self.directories + 8)
        names = []
        entry = self.offset(rva)
        while size:
            name_rva = struct.unpack_from("<I", self.data, entry + 12)[0]
            if name_rva == 0:
                break
            names.append(self.text(name_rva))
            entry += 20
        return names

    def delay_imports(self, descriptors):
        # The directory entry GNU ld leaves empty; the descriptors (ImgDelayDescr) are found by their
        # symbols, and each names its DLL by the address in its second field.
        names = []
        rva, _ = struct.unpack_from("<II", self.data, self.directories + 13 * 8)
        starts = set(descriptors)
        if rva:
            entry = self.offset(rva)
            while struct.unpack_from("<I", self.data, entry + 4)[0]:
                starts.add(rva + (entry - self.offset(rva)))
                entry += 32
        for start in sorted(starts):
            names.append(self.text(struct.unpack_from("<I", self.data, self.offset(start) + 4)[0]))
        return names


def main():
    nm, exe, allowed = sys.argv[1], sys.argv[2], {a.lower() for a in sys.argv[3:]}
    with open(exe, "rb") as f:
        image = Image(f.read())
    symbols = subprocess.run([nm, exe], check=True, capture_output=True, text=True).stdout
    descriptors = [int(line.split()[0], 16) - image.image_base for line in symbols.splitlines()
                   if line.split()[-1:] and line.split()[-1].startswith("__DELAY_IMPORT_DESCRIPTOR_")]
    loaded = image.imports()
    delayed = image.delay_imports(descriptors)
    print("bound at start:", " ".join(sorted(n.lower() for n in loaded)))
    print("delay-loaded:  ", " ".join(sorted(n.lower() for n in delayed)) or "(none)")
    failed = False
    if not any(n.lower() == "kernel32.dll" for n in loaded):
        print("FAIL: no kernel32.dll among the imports: the table was not read")
        failed = True
    for name in loaded:
        if name.lower() not in KNOWN_DLLS:
            print("FAIL: %s is bound at start but is no KnownDLL: Windows would look for it beside the exe" % name)
            failed = True
    for name in delayed:
        if name.lower() not in allowed:
            print("FAIL: %s is delay-loaded but not among the DLLs the hook is meant for" % name)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
