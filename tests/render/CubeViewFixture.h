#pragma once

// A screen view over a renderer state that holds one container of a unit cube: the view's camera
// at the origin looking down −z, a visibility culler fed from it with its frustum on.
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderView.h"
#include "render/core/RendererState.h"
#include "render/services/VisibilityCuller.h"

#include <gtest/gtest.h>

#include <cstdint>

/// A unit cube (corners at ±1) as a submodel's bounding box.
inline RenderSubmodel UnitCube()
{
    RenderSubmodel submodel;
    for (int i = 0; i < 8; ++i)
    {
        submodel.m_boxCorners[i][0] = (i & 1) != 0 ? 1.0f : -1.0f;
        submodel.m_boxCorners[i][1] = (i & 2) != 0 ? 1.0f : -1.0f;
        submodel.m_boxCorners[i][2] = (i & 4) != 0 ? 1.0f : -1.0f;
        submodel.m_boxCorners[i][3] = 1.0f;
    }
    return submodel;
}

/// A container whose one submodel is a unit cube.
class CubeContainer : public RenderContainer
{
public:
    explicit CubeContainer(uint16_t id) { SetId(id); }
    uint32_t GetSubmodelCount() const override { return 1; }
    RenderSubmodel* GetSubmodel(uint32_t index) override { return index == 0 ? &m_cube : nullptr; }

    RenderSubmodel m_cube = UnitCube();
};

/// The cube container, the view and its culler, set up for each test and taken down after it.
class CubeViewTest : public testing::Test
{
protected:
    explicit CubeViewTest(uint16_t containerId) : m_container(containerId) {}

    void SetUp() override
    {
        m_state.RegisterContainer(m_container);
        m_view.Initialise(m_state);
        m_view.SetCamera(Matrix44::Identity());
        m_view.SetOccluderSet(&m_culler);
        m_culler.EnableFrustum(true);
    }
    void TearDown() override
    {
        m_view.SetOccluderSet(nullptr);
        m_view.Release();
        m_state.UnregisterContainer(m_container);
    }

    RendererState m_state;
    CubeContainer m_container;
    RenderView m_view{RenderView::kTypeScreen};
    VisibilityCuller m_culler;
};
