#pragma once

#include "core/RenderManager.h"
#include "core/RendererService.h"
#include "core/TickEntry.h"

#include <cstdint>

/// The renderer until the game draws: it has a device at once and draws nothing. Service 4 while
/// the drawing library is not part of the program.
class StandInRendererService : public RendererService
{
public:
    bool CreateDevice() override { return true; }
    void RenderFrame() override {}
    void Detach() override {}
    int32_t Resize(int /*width*/, int /*height*/) override { return 0; }
};

/// The render manager until the game draws: one renderer (service 4), rendered each time its
/// entry of the main Ticker fires, at the starting rate. Service 3 while the drawing library is
/// not part of the program.
class StandInRenderManager : public RenderManager, private TickEntry
{
public:
    static constexpr float kStartRate = 10.0f;       ///< Hz
    static constexpr float kMinimumRate = 10.0f;     ///< Hz
    static constexpr float kMaximumRate = 1000.0f;   ///< Hz

    StandInRenderManager() = default;
    /// Takes its entry out of the Ticker and destroys a renderer still held.
    ~StandInRenderManager() override;

    void Start() override;
    RendererService* AddRenderer() override;
    void RemoveRenderer(RendererService* renderer) override;
    void SetMinimumRate(float rate) override { m_minimumRate = rate; }
    void SetMaximumRate(float rate) override { m_maximumRate = rate; }
    void RenderAll() override;

private:
    void Fire() override { RenderAll(); }

    RendererService* m_primaryRenderer = nullptr;
    float m_minimumRate = 0.0f;
    float m_maximumRate = 0.0f;
};
