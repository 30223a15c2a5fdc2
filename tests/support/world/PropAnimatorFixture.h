#pragma once

// Prop animators over the real props service: a PROP table of an animated model and one without an
// animation, an ANOD table of records, and static sets whose placements all lie in the animation
// range, loaded through the visibility service.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/world/ChunkBytes.h"
#include "tests/support/world/ChunkImageLoader.h"
#include "tests/support/world/StaticSetBytes.h"
#include "tools/content/PropTableWriter.h"
#include "world/chunks/ChunkManager.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/static/PortalVisibility.h"
#include "world/static/PropAnimators.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

constexpr uint32_t kAnimatorTable = 1;
constexpr uint32_t kAnimatorModel = kAnimatorTable << 16 | 5;
constexpr uint32_t kAnimatorOtherModel = kAnimatorTable << 16 | 9;
constexpr uint16_t kAnimatorPackedModel = 1 << 10 | 5;

/// The PROP table of the animated model and one without an animation; neither has a body.
inline std::vector<uint8_t> MakeAnimatorPropTable()
{
    PropTableWriter writer(kAnimatorTable);
    for (const uint32_t id : {kAnimatorModel, kAnimatorOtherModel})
    {
        PropTableModel model;
        model.m_modelId = id;
        writer.AddModel(model);
    }
    return writer.Write();
}

/// The real props service on a table of models without bodies, counting what the animators release.
class AnimatorTestProps final : public WorldProps
{
public:
    AnimatorTestProps() : m_table(MakeAnimatorPropTable())
    {
        SetPhysicsWorld(nullptr);
        AddModelTable(DataBounds(m_table.data(), m_table.size()));
    }
    PropHandle Add(const Vector4& position, uint32_t modelId = kAnimatorModel)
    {
        PropSpawnParams params;
        params.Init();
        params.m_matrix.m_rows[3] = position;
        params.m_modelId = modelId;
        const PropHandle handle = CreateProp(params);
        EXPECT_FALSE(handle.IsNull());
        return handle;
    }
    /// World steps with the viewer far off: only the tick counts run.
    void Tick(uint32_t ticks)
    {
        for (uint32_t i = 0; i < ticks; ++i)
            Update({0.0f, 0.0f, 0.0f, 1.0f}, 1.0e12f);
    }
    PropState State(const PropHandle& handle) const
    {
        PropState state;
        EXPECT_TRUE(GetPropState(handle, state));
        return state;
    }

    std::vector<uint8_t> m_table;
};

struct AnimatorRecordFields
{
    uint16_t m_model = kAnimatorPackedModel;
    float m_translation[3] = {0.0f, 0.0f, 0.0f};
    float m_rotation[3] = {0.0f, 0.0f, 0.0f};
    uint16_t m_translationAmount = 0;
    uint16_t m_rotationAmount = 0;
    uint8_t m_modes = 0x22;
    uint8_t m_curves = 0x11;
};

/// An ANOD table of the records (sorted by model).
inline std::vector<uint8_t> AnimatorTable(const std::vector<AnimatorRecordFields>& records)
{
    ChunkBytes b(12);
    b.U32(4, uint32_t(records.size())).U32(8, 12);
    for (size_t i = 0; i < records.size(); ++i)
    {
        const size_t at = 12 + i * LevelChunkKinds::kAnodRecordBytes;
        for (size_t k = 0; k < 3; ++k)
            b.F32(at + 4 * k, records[i].m_translation[k]).F32(at + 12 + 4 * k, records[i].m_rotation[k]);
        b.U16(at + 24, records[i].m_translationAmount).U16(at + 26, records[i].m_rotationAmount);
        b.U16(at + 28, records[i].m_model).U8(at + 30, records[i].m_modes).U8(at + 31, records[i].m_curves);
    }
    return b.m_bytes;
}

class AnimatorFixture : public ::testing::Test
{
protected:
    AnimatorFixture() : m_anod(LevelChunkKinds::kAnodRule, 5, 1)
    {
        ServiceTable[EWorldService_WorldProps] = static_cast<WorldProps*>(&m_props);
        ServiceTable[EService_AnodChunkManager] = static_cast<ChunkManager*>(&m_anod);
        m_animators = std::make_unique<PropAnimators>();
    }
    ~AnimatorFixture() override
    {
        m_animators.reset();
        ServiceTable[EWorldService_WorldProps] = nullptr;
        ServiceTable[EService_AnodChunkManager] = nullptr;
    }

    ChunkHandler* Load(ChunkManager& manager, uint32_t tag, uint8_t version, const std::vector<uint8_t>& bytes)
    {
        return m_loader.Load(manager, tag, version, bytes);
    }
    void LoadAnimations(const std::vector<AnimatorRecordFields>& records)
    {
        Load(m_anod, LevelChunkKinds::kAnod, 4, AnimatorTable(records));
    }
    /// Steps with the viewer at the origin, radius 10.
    void Step(uint32_t ticks, float viewerX = 0.0f)
    {
        m_props.Tick(ticks);
        m_animators->Update(viewerX, 0.0f, 100.0f);
    }

    ServiceRegistryScope m_registry;
    AnimatorTestProps m_props;
    ChunkManager m_anod;
    ChunkImageLoader m_loader;
    std::unique_ptr<PropAnimators> m_animators;
};

/// A static set whose placements all lie in the animation range, loaded through the visibility service.
class AnimatorSetFixture : public AnimatorFixture
{
protected:
    AnimatorSetFixture() : m_gebi(LevelChunkKinds::kGebiRule, 4, 1), m_scnd(LevelChunkKinds::kScndRule, 4, 1)
    {
        ServiceTable[EWorldService_PropAnimators] = m_animators.get();
        m_portals = std::make_unique<PortalVisibility>();
    }
    ~AnimatorSetFixture() override
    {
        m_portals.reset();
        ServiceTable[EWorldService_PropAnimators] = nullptr;
    }

    void LoadSet(uint32_t setId, uint32_t count)
    {
        std::vector<PackedPlacement> placements;
        std::vector<uint32_t> listed;
        for (uint32_t i = 0; i < count; ++i)
        {
            placements.push_back(StaticSetBytes::Place(float(i), 0.0f, 1.0f, 1, 5));
            listed.push_back(i);
        }
        ChunkHandler* block = Load(m_gebi, LevelChunkKinds::kGebi, 10, StaticSetBytes::Block(setId, placements));
        m_portals->OnResourceEvent(ResourceEvent{ResourceEvent::EEvent_Attached, block, 0},
                                   PortalVisibility::ESource_InstanceBlock);
        StaticSetBytes::TreeNode root;
        root.m_placements = listed;
        ChunkHandler* tree =
            Load(m_scnd, LevelChunkKinds::kScnd, 3, StaticSetBytes::Tree(setId, 64.0f, 0.0f, 0.0f, {root}));
        m_portals->OnResourceEvent(
            ResourceEvent{ResourceEvent::EEvent_Attached, tree, LevelChunkKinds::kSceneObjectType},
            PortalVisibility::ESource_Scene);
    }

    ChunkManager m_gebi;
    ChunkManager m_scnd;
    std::unique_ptr<PortalVisibility> m_portals;
};
