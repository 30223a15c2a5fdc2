#pragma once

#include "render/device/HandlePool.h"
#include "render/effects/MaterialParameterSetList.h"
#include "render/resources/ModelData.h"
#include "render/resources/ModelTextures.h"
#include "render/resources/PrimitiveGroup.h"
#include "render/resources/RenderContainerBase.h"
#include "render/resources/Submodel.h"

#include <cstdint>
#include <memory>
#include <vector>

class ResourceRegistry;

/// The container of a model loaded from a model data block: its submodels, primitive groups with
/// resolved materials, texture set, up to ten vertex buffers and one index buffer. Loading is a
/// sequence of stages run across frames within the owner's budgets; a block that does not check
/// out is refused (GetRefusal) and never loads.
class ModelContainer : public RenderContainerBase
{
public:
    /// Load stages.
    enum EStage : uint32_t
    {
        EStage_Attach = 0,
        EStage_ShadowLists = 2,
        EStage_Buffers = 3,
        EStage_Materials = 4,
        EStage_DrawData = 5,
        EStage_Scan = 6,
        EStage_Ready = 7,
    };
    /// The kind of a block of screen vertices.
    static constexpr uint32_t kKindScreen = 3;

    /// `registry` (may be null) is told of the model's textures.
    ModelContainer(RendererState& state, ResourceRegistry* registry);
    ~ModelContainer() override;

    void CreateTextureSet(uint32_t a) override;
    void DeleteTextureSet(uint32_t a) override;
    [[nodiscard]] bool Load(const void* block, uint32_t size, bool keepData, uint32_t kind, int32_t textureBudget,
              int32_t submodelBudget) override;
    bool Unload(bool keepData) override;
    bool RequestId(int32_t id, int32_t secondId) override;
    void ClearPendingId() override;

    uint32_t GetSubmodelCount() const override { return uint32_t(m_submodels.size()); }
    RenderSubmodel* GetSubmodel(uint32_t index) override;
    RenderMaterialList* GetMaterialList(uint32_t index) override;

    /// Why the last block was refused (Ok while loading or loaded).
    EModelDataResult GetRefusal() const { return m_refusal; }
    uint32_t GetStage() const { return m_stage; }
    const ModelData& GetData() const { return m_data; }
    ModelSubmodel* GetModelSubmodel(uint32_t index);
    uint32_t GetGroupCount() const { return uint32_t(m_groups.size()); }
    const PrimitiveGroup* GetGroup(uint32_t index) const;
    uint32_t GetBuiltSubmodelCount() const { return m_builtSubmodels; }
    bool HasLongGroups() const { return m_data.HasLongGroups(); }
    PoolHandle GetVertexBuffer(uint32_t slot) const;
    PoolHandle GetIndexBuffer() const { return m_indexBuffer; }
    ModelTextures* GetTextures() const { return m_textures.get(); }
    const MaterialParameterSetList& GetParameterSets() const { return m_parameterSets; }
    /// The id the block stands under (its stored word until an id is taken or written back).
    int32_t GetBlockId() const { return m_blockId; }

private:
    bool AttachBlock(const void* block, uint32_t size, bool keepData, uint32_t kind);
    void FixShadowLists();
    [[nodiscard]] bool CreateBuffers(int32_t textureBudget);
    /// Makes the material parameter sets of the attached texture set once the container has an id.
    void CreateParameterSets();
    void ResolveMaterials();
    void BuildDrawData(int32_t submodelBudget);
    void BuildGroup(uint32_t group, uint16_t slot);
    void ScanMaterials();
    void ReleaseBuffers();

    ResourceRegistry* m_registry;
    ModelData m_data;
    std::vector<uint8_t> m_privateCopy;       ///< the block, when its owner does not keep it
    std::unique_ptr<ModelTextures> m_textures;
    MaterialParameterSetList m_parameterSets;  ///< one set a material list while the textures are attached
    std::vector<ModelSubmodel> m_submodels;
    std::vector<PrimitiveGroup> m_groups;
    uint32_t m_stage = EStage_Attach;
    EModelDataResult m_refusal = EModelDataResult_Ok;
    int32_t m_blockId = kNoId;
    uint32_t m_storedId = 0;                  ///< the id word as stored
    int32_t m_pendingId = kNoId;
    int32_t m_secondPendingId = kNoId;
    bool m_hasPending = false;
    PoolHandle m_vertexBuffers[ModelFormat::kMaxVertexBuffers];
    PoolHandle m_indexBuffer = kNoHandle;
    bool m_buffersMade = false;
    uint32_t m_builtSubmodels = 0;
};
