#include "platform/HidOpenProblem.h"

#include <windows.h>

#include <string>

#include "platform/HidApi.h"

namespace dravik {

namespace {

std::wstring widePath(const char* path) {
    std::wstring wide;
    if (path == nullptr) return wide;
    const int n = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (n <= 1) return wide;
    wide.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), n);
    wide.resize(static_cast<std::size_t>(n - 1));
    return wide;
}

// Why the device at path cannot be opened for reading and writing as hidapi opens it, or 0.
int readWriteProblem(const char* path) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) return kOpenNoDevice;
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return 0;
    }
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_GEN_FAILURE:
            return kOpenNoDevice;
        case ERROR_SHARING_VIOLATION:
        case ERROR_ACCESS_DENIED:
            return kOpenHeldElsewhere;
        default:
            return kOpenFailed;
    }
}

}  // namespace

// Windows lets every user open a HID device; an open that fails is a device gone since it was
// listed, one another program holds, or a refusal of another kind.
int hidOpenProblem(const char* path) {
    const int why = readWriteProblem(path);
    return why == 0 ? kOpenFailed : why;
}

// hidapi opens a device another program holds without access rather than failing; nothing can be
// sent through such a handle.
int hidOpenedProblem(const char* path) { return readWriteProblem(path); }

}  // namespace dravik
