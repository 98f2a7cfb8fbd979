// LeakSanitizer, in the test programs and fuzz harnesses of sanitizer builds, silenced only for
// what the system libraries never free: fontconfig keeps its configuration and the font matches
// of pango's font map (made on a thread of pango's own) until the process ends, and glibc's
// newlocale loses its list of LOCPATH folders (set by the user-locale tests) even when the
// locale is freed; the fast unwinder sees only the function that grew that list. OpenSSL 3.0's
// CMS_verify loses its copy of the content when a signature lists a digest it cannot set up.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so.1\n"
           "leak:__newlocale\n"
           "leak:__argz_add_sep\n"
           "leak:CMS_verify\n";
}
