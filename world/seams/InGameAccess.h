#pragma once

#include <cstdint>

struct Matrix44;
class RenderView;

/// What code below the world frame asks of the frame's in-game state (service 85) and in-game view
/// (service 176): the game view's draw of the world, the play clock's start, the game visuals'
/// switch and whether the in-game menu is open. The frame installs its functions; until it does,
/// and while a service is not made, each answers as if the service were not there.
struct InGameAccess
{
    using DrawWorldFunction = void (*)(const Matrix44& camera, RenderView& view);
    using StartTimeFunction = const int64_t* (*)();
    using ShowVisualsFunction = void (*)(bool shown);
    using MenuOpenFunction = bool (*)();

    DrawWorldFunction m_drawWorld = nullptr;
    StartTimeFunction m_startTime = nullptr;
    ShowVisualsFunction m_showVisuals = nullptr;
    MenuOpenFunction m_menuOpen = nullptr;

    static void Install(const InGameAccess& access);
    /// The in-game state's draw requests for one frame; nothing without the state.
    static void DrawWorld(const Matrix44& camera, RenderView& view);
    /// The performance counter's value as the in-game state was made; null without the state.
    static const int64_t* GetStartTime();
    /// 1: the main view draws through the in-game view; nothing without the view.
    static void SetVisualsShown(bool shown);
    /// Whether the in-game view has the in-game menu open; false without the view.
    static bool IsMenuOpen();
};
