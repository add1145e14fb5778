#pragma once
// The benchmarks' short mode (DRAVIK_BENCH_SHORT set): every scenario runs once, on virtual time
// wherever the scenario allows it and on its smallest sizes, and no figure is judged: a benchmark
// fails only when a scenario no longer runs through. The suite runs each benchmark so (the tests
// Benchmarks.*), so a scenario the program has outgrown fails there instead of rotting unseen until
// the next measurement. The figures printed in short mode mean nothing.

#include <QtGlobal>

namespace dravik::benchsupport {

inline bool shortMode() { return qEnvironmentVariableIsSet("DRAVIK_BENCH_SHORT"); }

// full normally, small in short mode.
template <typename T>
T sized(T full, T small) {
    return shortMode() ? small : full;
}

}  // namespace dravik::benchsupport
