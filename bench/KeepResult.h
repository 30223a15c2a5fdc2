#pragma once

#include <benchmark/benchmark.h>

/// Keeps a result alive so that the work making it is not optimised away.
///
/// Only the input form of benchmark::DoNotOptimize is used: its form for a non-const variable
/// passes the variable as an in/out asm operand with two alternatives ("+m,r"), which GCC 12
/// miscompiles at -O1 and above with the null or alignment check of the undefined-behaviour
/// sanitizer (the ci preset): code after the call reads a copy that was never written, so a
/// pointer freed or a loop condition tested after the call is stale.
template <class T>
BENCHMARK_ALWAYS_INLINE inline void KeepResult(const T& value)
{
    benchmark::DoNotOptimize(value);
}
