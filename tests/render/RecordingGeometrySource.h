#pragma once

#include "render/queue/DrawSubmission.h"
#include "render/core/RenderView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/// Remembers the handle of every dynamic draw that reaches the view's submission, and counts the
/// particle draws.
class RecordingGeometry final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override
    {
        ++m_particleDraws;
        return false;
    }
    bool GetDynamicGeometry(uint32_t handle, GeometryRecord&, uint32_t&) override
    {
        m_handles.push_back(handle);
        return false;
    }
    bool TakeScreenVertices(uint32_t, const ScreenVertex*, uint32_t, GeometryRecord&) override { return false; }

    /// Makes this the only service of the view's submission, so that its dynamic draws are recorded.
    void RecordFor(RenderView& view)
    {
        DrawSubmissionServices services;
        services.m_geometry = this;
        view.GetSubmission().SetServices(services);
    }

    /// Whether a dynamic draw of the buffer id (a handle's high 16 bits) was recorded.
    bool Drew(uint32_t id) const
    {
        return std::any_of(m_handles.begin(), m_handles.end(), [&](uint32_t h) { return (h >> 16) == id; });
    }
    void Clear()
    {
        m_handles.clear();
        m_particleDraws = 0;
    }

    std::vector<uint32_t> m_handles;
    int32_t m_particleDraws = 0;
};
