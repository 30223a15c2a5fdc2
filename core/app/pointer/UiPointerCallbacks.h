#pragma once

#include <cstdint>

class RenderView;

/// What happened to the pointer. The input layer sends presses, releases, the wheel and moves;
/// the three further button events have their own kinds but are never sent.
enum EPointerEvent : int
{
    EPointerEvent_Button0Pressed = 0,
    EPointerEvent_Button2Pressed = 1,
    EPointerEvent_Button1Pressed = 2,
    EPointerEvent_Button0Released = 3,
    EPointerEvent_Button2Released = 4,
    EPointerEvent_Button1Released = 5,
    EPointerEvent_Button0Other = 6,
    EPointerEvent_Button2Other = 7,
    EPointerEvent_Button1Other = 8,
    EPointerEvent_WheelUp = 9,
    EPointerEvent_WheelDown = 10,
    EPointerEvent_Moved = 11,
};

/// Modifier bits of a pointer event, from the two booleans sent with it.
enum EPointerModifier : uint32_t
{
    EPointerModifier_First = 1u << 0,
    EPointerModifier_Second = 1u << 1,
};

/// Receives every pointer event once per render view the router knows; it hit-tests the
/// position against that view itself. Menu pages implement it.
class UiPointerHandler
{
public:
    virtual ~UiPointerHandler() = default;

    /// x and y run over [0, 1) across the screen; flags hold EPointerModifier bits.
    virtual void OnPointerEvent(int kind, uint32_t flags, RenderView* view, float x, float y) = 0;
};

/// Told when the router's show counter says the system pointer should appear or vanish.
class UiPointerListener
{
public:
    virtual ~UiPointerListener() = default;

    virtual void OnShowPointer(int argument, bool show) = 0;
};
