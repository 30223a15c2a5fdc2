#pragma once

#include "render/effects/binders/BinderViewSource.h"

class RendererState;

/// Answers the binders from the records of the views registered in a renderer state; an index no
/// view holds answers as the default source does.
class ViewParametersBinderSource final : public BinderViewSource
{
public:
    explicit ViewParametersBinderSource(const RendererState& state) : m_state(state) {}

    Matrix44 GetWorldToScreen(uint32_t viewIndex) const override;
    Matrix44 GetCameraToScreen(uint32_t viewIndex) const override;
    Matrix44 GetCameraToWorld(uint32_t viewIndex) const override;
    void GetFogParams(uint32_t viewIndex, Vector4& params, Vector4& colour) const override;

private:
    const RendererState& m_state;
};
