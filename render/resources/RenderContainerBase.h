#pragma once

#include "render/core/RenderHandleTables.h"

#include <cstdint>

class RendererState;

/// The six operations every loadable render container answers, in slot order, and the fields the
/// spoolable render resources read of it. Model, buffer and builder containers derive from it.
class RenderContainerBase : public RenderContainer
{
public:
    /// The kind word of a container with nothing loaded.
    static constexpr uint32_t kKindNothing = 5;
    /// A container id of none.
    static constexpr int32_t kNoId = -1;
    /// Budget argument that means "all at once".
    static constexpr int32_t kNoBudget = -1;

    explicit RenderContainerBase(RendererState& state) : m_state(state) { SetReady(false); }

    /// Slot 0: with a = 1 makes the container's (empty) texture set.
    virtual void CreateTextureSet(uint32_t a) = 0;
    /// Slot 1: with a = 1 deletes the texture set.
    virtual void DeleteTextureSet(uint32_t a) = 0;
    /// Slot 2: loads from the block, a step a call; true once the container is ready.
    [[nodiscard]] virtual bool Load(const void* block, uint32_t size, bool keepData, uint32_t kind, int32_t textureBudget,
                      int32_t submodelBudget) = 0;
    /// Slot 3: gives back what Load made, a step a call; true once nothing is left.
    virtual bool Unload(bool keepData) = 0;
    /// Slot 4: asks for the container to live under `id` (and `secondId` for handles naming it).
    virtual bool RequestId(int32_t id, int32_t secondId) = 0;
    /// Slot 5: gives up a requested id.
    virtual void ClearPendingId() = 0;

    int32_t GetContainerId() const { return m_containerId; }
    uint32_t GetKind() const { return m_kind; }
    /// Registry keys given to the container's textures: [first, end).
    uint64_t GetFirstTextureKey() const { return m_firstTextureKey; }
    uint64_t GetEndTextureKey() const { return m_endTextureKey; }

protected:
    /// Takes `id` as the container id (the handle tables see its low 16 bits).
    void TakeId(int32_t id)
    {
        m_containerId = id;
        if (id != kNoId)
            SetId(uint16_t(id));
    }

    RendererState& m_state;
    int32_t m_containerId = kNoId;
    uint32_t m_kind = kKindNothing;
    uint64_t m_firstTextureKey = 0;
    uint64_t m_endTextureKey = 0;
};

/// Container ids below this go through the id map before use (which maps every id to itself).
inline constexpr int32_t kMappedContainerIds = 64;
/// The id map of low container ids.
constexpr int32_t MapContainerId(int32_t id)
{
    return id;
}
