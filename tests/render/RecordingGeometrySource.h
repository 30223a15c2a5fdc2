#pragma once

#include "render/queue/DrawSubmission.h"
#include "render/core/RenderView.h"

#include <cstdint>
#include <vector>

/// Remembers the handle of every dynamic draw that reaches the view's submission.
class RecordingGeometry final : public DrawGeometrySource
{
public:
    bool GetParticleGeometry(uint32_t, GeometryRecord&, uint32_t&, bool&) override { return false; }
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

    std::vector<uint32_t> m_handles;
};
