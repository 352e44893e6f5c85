// Fontconfig keeps a cache it never frees once Qt has loaded a font; that is
// the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
