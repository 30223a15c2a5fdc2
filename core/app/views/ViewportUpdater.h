#pragma once

#include "core/time/EventListener.h"
#include "core/maths/FixedVector.h"
#include "core/app/views/ViewportUpdaterRenderer.h"

#include <cstdint>

/// Owns the screen view the 2-D layers draw on, letterboxed unless the display aspect is 16:9,
/// and hands it to the registered draw hooks each frame in the order they were added. It places
/// the view again on the event "update_viewports", which the options post after the display
/// aspect changes. Service 128, made by the game flow's root state; main thread only.
class ViewportUpdater : public EventListener, private ViewDrawHook
{
public:
    static constexpr uint32_t kMaxHooks = 8;
    /// The letterbox band: top edge and height as fractions of the screen height.
    static constexpr float kLetterboxTop = 0.125f;
    static constexpr float kLetterboxHeight = 0.75f;

    /// Makes the view through the renderer (service 4), places it, and listens to the
    /// EventDispatcher (service 16).
    ViewportUpdater();
    /// Stops listening and destroys the view; the hooks are only forgotten.
    ~ViewportUpdater() override;
    ViewportUpdater(const ViewportUpdater&) = delete;
    ViewportUpdater& operator=(const ViewportUpdater&) = delete;

    /// Adds a hook; one already added is not added again.
    virtual void AddHook(ViewDrawHook* hook);
    virtual void RemoveHook(ViewDrawHook* hook);

    void OnEvent(const char* name, const char* argument) override;

    RenderView* GetView() const { return m_view; }
    uint32_t HookCount() const { return m_hooks.Count(); }

private:
    /// Full screen at 16:9, the letterbox band otherwise.
    void PlaceView();
    void Draw(RenderView* view) override;

    RenderView* m_view = nullptr;
    FixedVector<ViewDrawHook*, kMaxHooks> m_hooks;
    bool m_subscribed = false;
};
