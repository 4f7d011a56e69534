// The desktop libraries under FLTK and SDL keep caches that they never free (fontconfig's and
// Xft's font tables, the D-Bus connection SDL opens, X11's and Mesa's per-process tables); the
// leak checker is told to ignore them so that it reports only the program's own leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libXft.so\n"
           "leak:libX11.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n";
}
