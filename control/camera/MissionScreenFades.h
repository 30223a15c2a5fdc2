#pragma once

#include <cstdint>

/// The screen fades the missions run. The camera's explosion flash waits while one runs, so that a
/// blast never lights a screen a mission is fading. The missions install their count; until they
/// do, no fade runs.
class MissionScreenFades
{
public:
    virtual ~MissionScreenFades() = default;
    /// The fades running now.
    virtual int32_t GetRunningCount() const = 0;

    /// Whether the installed count is at least 1.
    static bool IsAnyRunning();
    /// Puts `fades` in place (null: none again).
    static void Set(const MissionScreenFades* fades);
    static const MissionScreenFades* Get();
};
