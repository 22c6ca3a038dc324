// Fonts are cached by pango and fontconfig for the life of the process, and
// pango fills its caches from a thread of its own, so they cannot be handed
// back safely at exit. The leak checker is told to leave those libraries'
// caches alone instead, so it still sees every leak of ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libfreetype.so\n";
}
#endif
