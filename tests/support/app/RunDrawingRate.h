#pragma once

// How often a game run on the demo tree draws. Under the sanitizers the drawing is most of a run's
// time, and a run on the null graphics backend that reads nothing the drawing does (no graphics
// call, no frame count, no state the drawing moves on, such as the view the traffic culls against
// or the particles and the HUD markers updated as they draw) can draw at the game's lowest rate,
// as on a slow machine, while the world steps at its own pace: such a run holds a LowRateDrawing.
#include "core/app/views/RenderManager.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "render/services/RenderManagerService.h"

#include <cstdint>

/// The game's render manager, its drawing held to its lowest rate from the start; counts the
/// times it has drawn since it was registered.
class LowRateRenderManager final : public RenderManagerService
{
public:
    void Start() override
    {
        RenderManagerService::Start();
        SetMaximumRate(kMinimumRate);
    }
    void RenderAll() override
    {
        ++s_drawn;
        RenderManagerService::RenderAll();
    }

    static inline uint64_t s_drawn = 0;
};

/// Held for a game run on the null backend that reads nothing of the drawing and ends by its own
/// script, not by its frame limit (the limit counts drawn frames): the run draws at the lowest
/// rate.
class LowRateDrawing
{
public:
    LowRateDrawing() { ++s_held; }
    ~LowRateDrawing() { --s_held; }
    LowRateDrawing(const LowRateDrawing&) = delete;
    LowRateDrawing& operator=(const LowRateDrawing&) = delete;

    static bool IsHeld() { return s_held > 0; }

private:
    static inline int s_held = 0;
};

/// Makes the run's render manager draw at the lowest rate; the test's own creators, registered
/// after, still win.
inline void RegisterLowRateDrawing()
{
    LowRateRenderManager::s_drawn = 0;
    RegisterService(&CreateOnHeap<LowRateRenderManager, RenderManager>, EService_RenderManager);
}
