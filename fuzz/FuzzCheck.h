#pragma once

/// Stops the fuzz run when a property every input must keep is broken (a finding).
inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
