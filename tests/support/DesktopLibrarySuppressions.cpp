// The desktop libraries under SDL keep caches that they never free (the D-Bus connection SDL
// opens, Mesa's and X11's per-process tables); the leak checker is told to ignore them so that it
// reports only the kit's own leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n";
}

// Mesa's software renderer shares its tiles between its own drawing threads, which the thread
// checker cannot see synchronise (the library is not built for it); it reports a race inside the
// renderer now and then under load. The kit's own code is still checked on every stack that does
// not run through the renderer.
extern "C" const char* __tsan_default_suppressions();
extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n"
           "race:libgallium\n";
}
