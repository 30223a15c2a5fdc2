#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class RenderView;
struct DrawLightInstance;
struct DrawRequest;
struct StaticBatchRecord;

/// Where one draw of the static city ends up: the view's own draw of a lit model, its batch draw
/// and its box test of a portal seen from outside.
class StaticDrawOutput
{
public:
    virtual ~StaticDrawOutput() = default;
    virtual void DrawLit(const DrawRequest& request, const DrawLightInstance& light) = 0;
    virtual void DrawBatch(StaticBatchRecord* records, uint32_t count) = 0;
    /// False when the box (eight world corners) cannot be seen.
    virtual bool IsBoxVisible(const Vector4 (&corners)[8]) = 0;
};

/// The output into a render view.
class ViewDrawOutput final : public StaticDrawOutput
{
public:
    explicit ViewDrawOutput(RenderView& view) : m_view(view) {}
    void DrawLit(const DrawRequest& request, const DrawLightInstance& light) override;
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override;
    bool IsBoxVisible(const Vector4 (&corners)[8]) override;

private:
    RenderView& m_view;
};
