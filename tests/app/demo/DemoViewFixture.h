#pragma once

// The demo tree on the null backends for the tests of the demo's view: the physics archive, the
// models, the packed effects and (when asked) the city's occluders at their game paths, a null
// window for the renderer, and the game's physics world with the demo scene in it.
#include "app/demo/DemoScene.h"
#include "physics/world/PhysicsWorldService.h"
#include "platform/null/NullWindowSystem.h"
#include "render/core/Renderer.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/PackedEffectFiles.h"
#include "tools/content/DemoModelData.h"
#include "tools/content/DemoOccluderData.h"
#include "tools/content/DemoPhysicsData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// The demo's files, window, physics world and scene; a test fixture starts them with StartDemo.
class DemoViewFixture : public testing::Test
{
protected:
    /// Writes the demo tree, opens a null window of the given size for the renderer and sets the
    /// scene up in a fresh physics world.
    void StartDemo(const char* windowClass, int width, int height, bool withOccluders)
    {
        ASSERT_TRUE(m_files.IsReady());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(DemoPhysicsData::BuildArchive(bytes, error)) << error;
        m_files.Put("Cities/Demo/Demo.chunk", bytes);
        ASSERT_TRUE(DemoModelData::BuildArchive(bytes, error)) << error;
        m_files.Put("Cities/Demo/DemoModels.chunk", bytes);
        if (withOccluders)
        {
            ASSERT_TRUE(DemoOccluderData::BuildArchive(bytes, error)) << error;
            m_files.Put("Cities/Demo/DemoOccluders.chunk", bytes);
        }
        ASSERT_TRUE(PutPackedEffects(m_files, error)) << error;

        auto& windows = static_cast<NullWindowSystem&>(GetPlatform()->GetWindowSystem());
        windows.RegisterWindowClass(windowClass, 0, nullptr);
        SetRendererWindow(windows.CreateMainWindow(windowClass, "Demo", width, height));
        m_physics.Initialise(1.0f / 120.0f);
        ASSERT_NE(m_physics.GetWorld(), nullptr);
        ASSERT_TRUE(m_scene.Initialise(*m_physics.GetWorld()));
    }
    void TearDown() override { SetRendererWindow(nullptr); }

    FileSystemTestScope m_files{EPlatformBackend_Null};
    PhysicsWorldService m_physics;
    DemoScene m_scene;
};
