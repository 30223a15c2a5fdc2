// Fuzz target: a menu layout ("RMDL" entry). A layout that is taken must be entered, updated with
// scripted inputs and drawn without a read outside the input or its objects; a refused layout
// leaves a menu without screens that draws nothing.
#include "fuzz/FuzzCheck.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuDrawTarget.h"
#include "ui/MenuInputs.h"
#include "ui/MenuPageController.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Counts draw calls of all three kinds, so that the run can tell whether a refused layout drew
// anything.
class CheckingTarget final : public MenuDrawTarget
{
public:
    void DrawPicture(uint32_t, const MenuRect& rect, const MenuUv&, const MenuColour&) override { Count(rect); }
    void DrawMovie(const MenuMovieFrame&, const MenuRect& rect, const MenuUv&) override { Count(rect); }
    void DrawText(const MenuTextDraw& text) override { Count(text.m_box); }
    // A negative length gives a fixed 0.5; otherwise the width grows with the length, so 10
    // characters measure 0.1.
    float MeasureText(const MenuTextDraw&, int length) override { return length < 0 ? 0.5f : 0.01f * float(length); }
    const char16_t* LookUpText(int, uint32_t) override { return u"a marquee text of some length"; }
    uint32_t m_drawn = 0;

private:
    void Count(const MenuRect&) { ++m_drawn; }
};

/// Inputs from the bytes of the input's tail: one action a step.
class ScriptedInputs final : public MenuInputs
{
public:
    bool IsActive(int action) const override { return action == m_held; }
    float Value(int action) const override { return action == m_held ? 0.8f : 0.0f; }
    bool IsBlocked(int action) const override { return m_blocked[Index(action)]; }
    void SetBlocked(int action, bool blocked) override { m_blocked[Index(action)] = blocked; }
    int m_held = 0;

private:
    // The mask keeps any action within the 16 flags, even one below kFirstMenuAction; actions 16
    // apart share a flag.
    static int Index(int action) { return (action - kFirstMenuAction) & 15; }
    bool m_blocked[16] = {};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    EventDispatcher events;
    GuiQueryChannel queries;
    // Both services are in the table before the controller is built, and the inner block destroys
    // it before they are cleared.
    ServiceTable[EService_EventDispatcher] = static_cast<EventDispatcher*>(&events);
    ServiceTable[EService_GuiQueryChannel] = static_cast<GuiQueryChannel*>(&queries);
    {
        MenuPageController controller;
        const bool taken = controller.AttachLayout(data, uint32_t(size), 36);
        Check(taken == (controller.ScreenCount() > 0));
        // A refused layout is entered, updated and drawn as well, since a menu without screens has
        // to survive the same calls.
        controller.Enter();
        ScriptedInputs inputs;
        CheckingTarget target;
        for (size_t step = 0; step < 64; ++step)
        {
            // Reads backwards from the last byte and wraps: with 10 bytes, step 0 takes byte 9,
            // step 9 byte 0 and step 10 byte 9 again. Empty input never reaches the modulo by
            // zero.
            const uint8_t script = size > 0 ? data[(size - 1 - step % size)] : 0;
            inputs.m_held = kFirstMenuAction + script % 12;    // 2 of 12: nothing held
            // Script 51 divides by 17 and 3 and stores event 0; 34 divides by 17 only and stores
            // event 11.
            if (script % 17 == 0)
                controller.StorePointerEvent(script % 3 == 0 ? 0 : 11, 0.5f, 0.5f);
            controller.Update(inputs);
            // Done after Update, so an action is unblocked in the step that first holds it and
            // blocked if the next step holds it still; letting go clears the flag.
            for (int action = kFirstMenuAction; action < kFirstMenuAction + kMenuActionCount; ++action)
                inputs.SetBlocked(action, inputs.IsActive(action));
            controller.Draw(target);
            Check(controller.GetHistoryDepth() <= 32);
        }
        if (!taken)
            Check(target.m_drawn == 0);
    }
    ServiceTable[EService_EventDispatcher] = nullptr;
    ServiceTable[EService_GuiQueryChannel] = nullptr;
    return 0;
}
