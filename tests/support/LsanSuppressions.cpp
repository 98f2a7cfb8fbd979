// LeakSanitizer, in the test programs and fuzz harnesses of sanitizer builds: fontconfig keeps
// its configuration and the font matches of pango's font map (made on a thread of pango's own)
// until the process ends and frees them nowhere we can call, so only that library is silenced.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so.1\n";
}
