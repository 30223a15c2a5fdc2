#pragma once

#include "render/core/RenderHandleTables.h"
#include "render/resources/SharedTextureTable.h"

#include <cstdint>
#include <map>
#include <memory>

class DrawSubmitter;
class ViewParameters;

/// The renderer's process-wide tables: the registry of up to 256 views (submitter and view record
/// by view id), the container table that resolves render handles, the material lists of the
/// reserved handles, the executed-frame counter and the shader time. Main thread only.
class RendererState
{
public:
    static constexpr uint32_t kMaxViews = 256;
    static constexpr uint32_t kMaxContainers = 65536;
    /// Frames a detached resource waits before its device objects may go.
    static constexpr uint32_t kUnloadDelayFrames = 3;

    RendererState();
    ~RendererState();
    RendererState(const RendererState&) = delete;
    RendererState& operator=(const RendererState&) = delete;

    /// Renderer start, once the device exists: sizes the GPU handle pools, creates the render
    /// queue (with the effects), the shared textures, the parameter defaults and shader time, the
    /// default material list (white, key 0xFFFF0000), the state cache's blocks and defaults, the
    /// tweakables and the vertex declarations. The device-bound steps are skipped without a device.
    /// False when the handle pools, the shared textures or the state cache could not be made.
    [[nodiscard]] bool Initialise();
    /// Releases the state cache's objects, the default list, the shared textures and the render
    /// queue; always reports done.
    bool Shutdown();
    SharedTextureTable& GetSharedTextures() { return m_sharedTextures; }
    /// The default material's texture: 4 x 4 A8R8G8B8 texels, all 0xFFFFFFFF; kNoHandle before
    /// Initialise.
    PoolHandle GetWhiteTexture() const { return m_whiteTexture; }

    // ---- Views ------------------------------------------------------------------------------
    /// Gives the submitter the lowest free view id; nothing when all 256 are taken.
    void RegisterView(DrawSubmitter& submitter, ViewParameters& record, uint32_t type);
    void UnregisterView(DrawSubmitter& submitter);
    DrawSubmitter* GetSubmitter(uint32_t id) const;
    ViewParameters* GetViewRecord(uint32_t id) const;

    // ---- Containers and handles -------------------------------------------------------------
    void RegisterContainer(RenderContainer& container);
    void RegisterContainerNotReady(RenderContainer& container);
    void UnregisterContainer(RenderContainer& container);
    void ClearContainerReady(RenderContainer& container);
    RenderContainer* GetContainer(uint32_t handle) const;
    RenderSubmodel* GetSubmodel(uint32_t handle) const;
    /// The material list a handle names. A bare texture key answers a one-material list of its own
    /// in frame memory, valid until the frame memory is reset (null when it is exhausted).
    RenderMaterialList* GetMaterialList(uint32_t handle, bool allowTexture);
    /// The material a handle draws with. The reserved handles answer a copy of their own in frame
    /// memory, valid until the frame memory is reset; null when the frame memory is exhausted.
    RenderMaterial* GetMaterial(uint32_t handle, uint32_t index, bool allowTexture);
    void SetSpecialList(uint32_t key, RenderMaterialList* list);
    void RemoveSpecialList(uint32_t key);
    /// Where bare texture keys are looked up: the resource registry's textures unless replaced;
    /// null restores the registry.
    void SetTextureLookup(RenderTextureLookup* lookup);
    /// "Draw untextured": every draw takes the default white material in its own bin.
    void SetDrawUntextured(bool on) { m_drawUntextured = on; }
    bool IsDrawingUntextured() const { return m_drawUntextured; }

    // ---- Frame ------------------------------------------------------------------------------
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    void AdvanceFrameCounter() { ++m_frameCounter; }
    /// Whether more than kUnloadDelayFrames frames have run since the stamp; safe across the
    /// counter's wrap.
    bool HasFramesPassedSince(uint32_t stamp) const { return uint32_t(m_frameCounter - stamp) > kUnloadDelayFrames; }
    float GetShaderTime() const { return m_shaderTime; }
    void SetShaderTime(float seconds) { m_shaderTime = seconds; }

private:
    RenderMaterialList* MakeTextureList(uint32_t texture);

    DrawSubmitter* m_submitters[kMaxViews] = {};
    ViewParameters* m_viewRecords[kMaxViews] = {};
    std::unique_ptr<RenderContainer*[]> m_containers;
    std::map<uint32_t, RenderMaterialList*> m_specialLists;
    RenderMaterial m_defaultMaterial;
    RenderMaterialList m_defaultList;
    PoolHandle m_whiteTexture = kNoHandle;       ///< the default material's 4 x 4 white texture
    std::unique_ptr<RenderTextureLookup> m_registryTextures;
    RenderTextureLookup* m_textureLookup = nullptr;
    uint32_t m_frameCounter = 0;
    float m_shaderTime = 0.0f;
    bool m_drawUntextured = false;
    SharedTextureTable m_sharedTextures;
};

/// The process's renderer state.
RendererState& GetRendererState();
