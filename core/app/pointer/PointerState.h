#pragma once

#include "core/app/pointer/UiPointerCallbacks.h"

/// Whether the system pointer shows over the game window: the router's listener, registered
/// from construction to destruction. The window procedure hides the pointer over the client
/// area while the flag is clear. Service 21; made after the router, destroyed before it.
class PointerState : public UiPointerListener
{
public:
    /// Registers with the pointer router (service 18) when it exists.
    PointerState();
    /// Clears the router's listener.
    ~PointerState() override;
    PointerState(const PointerState&) = delete;
    PointerState& operator=(const PointerState&) = delete;

    /// Keeps the show flag as the cursor-visible flag.
    void OnShowPointer(int argument, bool show) override;

    bool IsCursorVisible() const { return m_cursorVisible; }

private:
    /// Starts clear: nothing in the game asks for the pointer, so it stays hidden over the
    /// game window.
    bool m_cursorVisible = false;
};
