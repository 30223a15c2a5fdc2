#pragma once

#include "core/maths/FixedVector.h"
#include "core/app/pointer/UiPointerCallbacks.h"

#include <cstdint>

/// Hands the mouse events of the game window to the menu pages, once per render view they may
/// be shown in. Nothing reaches the lists or the handlers while no listener (the pointer state)
/// is registered. Service 18; main thread only.
class UiPointerRouter
{
public:
    static constexpr uint32_t kMaxViews = 8;
    static constexpr uint32_t kMaxHandlers = 4;

    UiPointerRouter() = default;
    virtual ~UiPointerRouter() = default;
    UiPointerRouter(const UiPointerRouter&) = delete;
    UiPointerRouter& operator=(const UiPointerRouter&) = delete;

    /// Forgets the listener and resets the show counter.
    virtual void Init();
    /// Appends the view (again when already there); refused when the list is full.
    virtual void AddView(RenderView* view);
    /// Removes the first entry equal to the view; a view not in the list changes nothing.
    virtual void RemoveView(RenderView* view);
    virtual void AddHandler(UiPointerHandler* handler);
    virtual void RemoveHandler(UiPointerHandler* handler);
    /// Counts show requests up and hide requests down; the listener hears of a show when the
    /// count comes back to 0 and of a hide when it drops to -1.
    virtual void ShowPointer(int argument, bool show);
    /// The listener, or null to have none.
    virtual void SetListener(UiPointerListener* listener);

    // One entry per event kind; each dispatches (kind, modifier bits, x, y).
    virtual void OnButton0Pressed(bool first, bool second, float x, float y);
    virtual void OnButton0Released(bool first, bool second, float x, float y);
    virtual void OnButton0Other(bool first, bool second, float x, float y);
    virtual void OnButton2Pressed(bool first, bool second, float x, float y);
    virtual void OnButton2Released(bool first, bool second, float x, float y);
    virtual void OnButton2Other(bool first, bool second, float x, float y);
    virtual void OnButton1Pressed(bool first, bool second, float x, float y);
    virtual void OnButton1Released(bool first, bool second, float x, float y);
    virtual void OnButton1Other(bool first, bool second, float x, float y);
    virtual void OnPointerMoved(bool first, bool second, float x, float y);
    virtual void OnWheelUp(bool first, bool second, float x, float y);
    virtual void OnWheelDown(bool first, bool second, float x, float y);

    UiPointerListener* GetListener() const { return m_listener; }
    int GetShowCounter() const { return m_showCounter; }
    uint32_t ViewCount() const { return m_views.Count(); }
    uint32_t HandlerCount() const { return m_handlers.Count(); }

private:
    /// Every handler for every view: views outer, handlers inner, both in the order added.
    void Dispatch(int kind, bool first, bool second, float x, float y);

    FixedVector<RenderView*, kMaxViews> m_views;
    UiPointerListener* m_listener = nullptr;
    int m_showCounter = 0;
    FixedVector<UiPointerHandler*, kMaxHandlers> m_handlers;
};
