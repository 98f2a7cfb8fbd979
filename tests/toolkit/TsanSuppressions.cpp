// ThreadSanitizer cannot see the locks and atomics inside the uninstrumented font and graphics
// libraries (pango 1.50 initialises fontconfig on a thread of its own, glib locks with futexes),
// so it reports races inside them that are not ours. Only those libraries are silenced; every
// frame of our code stays checked. Unused in builds without ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so.1\n"
           "race:libglib-2.0.so.0\n"
           "race:libgobject-2.0.so.0\n"
           "race:libpango-1.0.so.0\n"
           "race:libpangoft2-1.0.so.0\n"
           "race:libpangocairo-1.0.so.0\n"
           "race:libharfbuzz.so.0\n"
           "race:libcairo.so.2\n"
           "race:libpixman-1.so.0\n"
           "race:libSDL2-2.0.so.0\n"
           "race:libX11.so.6\n";
}
