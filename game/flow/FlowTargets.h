#pragma once

/// Where the game flow goes after a level is left. Process-wide; main thread only.

/// The level-switch target: kProfileLevel starts the level stored in the player profile next,
/// any other value the level of that index.
inline constexpr int kProfileLevel = -1;
int GetLevelSwitchTarget();
void SetLevelSwitchTarget(int target);

/// Set when a level is left for the front end; the front end reads and clears it.
bool IsReturningToFrontEnd();
void SetReturningToFrontEnd(bool returning);

/// The front end's process-wide bytes: main thread only.
struct FrontEndFlags
{
    bool m_frontEndReached = false;  ///< the boot has reached the main menu once
    bool m_legalNoticeShown = false; ///< the legal notice has been shown in this run
    bool m_autoLoadDone = false;     ///< the save named by "-save:" has been offered once

    static FrontEndFlags& Get()
    {
        static FrontEndFlags s_flags;
        return s_flags;
    }
};
