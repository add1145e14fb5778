#include "platform/StandardStreams.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace dravik {

namespace {

UINT consoleCodePage = 0;  // the console's own output code page, given back at exit

void restoreConsoleCodePage() {
    if (consoleCodePage != 0) SetConsoleOutputCP(consoleCodePage);
}

// The program writes UTF-8; a console shows it as such only in the UTF-8 code page, which is set
// for this program's run and then given back, so the console is left as it was found.
void speakUtf8OnTheConsole() {
    if (GetConsoleWindow() == nullptr || consoleCodePage != 0) return;
    const UINT current = GetConsoleOutputCP();
    if (current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    consoleCodePage = current;
    std::atexit(restoreConsoleCodePage);
}

bool hasStream(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

// Streams redirected to a file or a pipe are kept as they are; only missing ones are taken from
// the console of the program that started this one, if it has one.
void connectStandardStreams() {
    if (hasStream(STD_OUTPUT_HANDLE) && hasStream(STD_ERROR_HANDLE)) {
        speakUtf8OnTheConsole();
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    speakUtf8OnTheConsole();
    if (!hasStream(STD_OUTPUT_HANDLE) || std::ferror(stdout) || _fileno(stdout) < 0)
        std::freopen("CONOUT$", "w", stdout);
    if (!hasStream(STD_ERROR_HANDLE) || std::ferror(stderr) || _fileno(stderr) < 0)
        std::freopen("CONOUT$", "w", stderr);
}

}  // namespace dravik
