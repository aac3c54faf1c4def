// Linked into every fuzz target: leaks inside system libraries that our code cannot free are
// not findings (the same list as the test programs'); our own code gets no entries here.
extern "C" const char* __lsan_default_suppressions() {
    return
        // fontconfig's configuration cache lives for the whole process (graphics start-up makes
        // the default font).
        "leak:libfontconfig.so\n"
        // Mesa's drivers and SDL keep per-process data until exit.
        "leak:libGLX_mesa.so\n"
        "leak:libEGL_mesa.so\n"
        "leak:swrast_dri.so\n"
        "leak:libLLVM\n"
        "leak:libSDL2\n"
        // vorbisfile loses a 16-byte block of its own on some damaged files it refuses.
        "leak:libvorbisfile.so\n";
}
