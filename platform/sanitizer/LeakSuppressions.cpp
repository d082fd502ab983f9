// GTK, pango, cairo, harfbuzz and fontconfig keep caches (font maps, type
// data, the display connection) to the end of the process; the leak checker
// of the sanitizer build leaves those libraries out and checks everything
// else. The sanitizer's fast unwinding stops at GTK's own glib and D-Bus
// frames (GTK is built without frame pointers), so those two stand for GTK
// here; a full unwind shows the same blocks under libgtk-3.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libdbus-1.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libfreetype.so\n"
           "leak:libcairo.so\n"
           "leak:libfontconfig.so\n";
}
