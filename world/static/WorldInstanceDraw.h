#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class RenderView;
struct WorldInstanceServices;

/// One model of a world instance to draw.
struct WorldInstanceModelDraw
{
    Matrix44 m_matrix = Matrix44::Identity();
    uint32_t m_modelId = 0;
    uint32_t m_flags = 0;
    float m_alpha = 1.0f;
    Vector4 m_tint{1.0f, 1.0f, 1.0f, 0.0f};
    float m_parameters[2] = {0.0f, 0.0f};
    /// Lit by the light gatherer at the model's position.
    bool m_lit = true;
};

/// Tests the model against the view and submits it when it may be seen; answers the test.
bool DrawWorldInstanceModel(RenderView& view, const WorldInstanceServices& services, const WorldInstanceModelDraw& draw);
