#pragma once

/// Two one-step request flags of the menu layer, cleared at every world step. Process-wide, main
/// thread only.
struct MenuRequestFlags
{
    bool m_first = false;
    bool m_second = false;

    static MenuRequestFlags& Get();
};
