#pragma once
// Why the system would not open an adapter that hidapi listed.

namespace dravik {

// One of the kOpen... codes of platform/HidApi.h for the device at path.
int hidOpenProblem(const char* path);

// For a device that hidapi did open: 0 when requests can be sent through it, otherwise why not (on
// Windows hidapi falls back to a handle without access when another program holds the device, and
// every write then fails).
int hidOpenedProblem(const char* path);

}  // namespace dravik
