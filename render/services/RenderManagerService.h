#pragma once

#include "core/maths/FixedList.h"
#include "core/app/views/RenderManager.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/TickEntry.h"

#include <cstdint>

class RendererService;

/// The render manager the game runs with: owns up to two renderers (the first is service 4) and
/// draws a frame on each whenever its entry of the main Ticker fires, then re-rates that entry from
/// the time the frame took, so the game draws as often as the machine allows within the limits.
class RenderManagerService : public RenderManager, private TickEntry
{
public:
    static constexpr float kStartRate = 10.0f;       ///< Hz, until the first frame is measured
    static constexpr float kMinimumRate = 10.0f;     ///< Hz
    static constexpr float kMaximumRate = 1000.0f;   ///< Hz
    /// Hz added to the measured frame rate, the slack left between frames.
    static constexpr float kRateSlack = 1.0f;
    static constexpr uint32_t kRendererCapacity = 2;
    /// Object type number of a renderer beyond the first.
    static constexpr int kFurtherRendererType = 2;

    RenderManagerService() = default;
    /// Leaves the Ticker and deletes every renderer still held.
    ~RenderManagerService() override;

    void Start() override;
    RendererService* AddRenderer() override;
    void RemoveRenderer(RendererService* renderer) override;
    void SetMinimumRate(float rate) override { m_minimumRate = rate; }
    void SetMaximumRate(float rate) override { m_maximumRate = rate; }
    void RenderAll() override;

    /// The rate the next firing would get after a frame of the given length, in seconds.
    float RateForFrameTime(float seconds) const;
    /// The rate the drawing entry runs at now, Hz (0 while it is not in a Ticker).
    float GetCurrentRate() const { return m_currentRate; }
    RendererService* GetPrimaryRenderer() const { return m_primaryRenderer; }
    uint32_t GetRendererCount() const { return m_renderers.Count(); }

private:
    /// Renders, measures the time since the previous firing and re-rates the entry.
    void Fire() override;
    void Advance(int64_t /*step*/) override {}

    /// Deletes a renderer that is off the list; the primary one also leaves the service table.
    void DestroyRenderer(RendererService* renderer);

    RendererService* m_primaryRenderer = nullptr;
    FixedList<RendererService*, kRendererCapacity> m_renderers;   ///< newest first
    int64_t m_lastRenderTime = 0;   ///< performance-counter ticks of the previous firing
    float m_minimumRate = 0.0f;
    float m_maximumRate = 0.0f;
    float m_currentRate = 0.0f;
};

/// Service 5: a service whose three operations take four words each and do nothing.
class NullService
{
public:
    static constexpr int kServiceNumber = 5;

    virtual ~NullService() = default;
    virtual void First(uint32_t, uint32_t, uint32_t, uint32_t) {}
    virtual void Second(uint32_t, uint32_t, uint32_t, uint32_t) {}
    virtual void Third(uint32_t, uint32_t, uint32_t, uint32_t) {}
};

TAMSOL_SERVICE_TYPE(NullService::kServiceNumber, NullService);

/// Registers the render manager as service 3, the renderer facade as service 4, further renderers
/// as object type 2 and the NullService as service 5. Runs from this file's static registration, so
/// every program that links the renderer starts up with it.
void RegisterRenderManagerServices();
