#pragma once

#include "platform/graphics/GraphicsFormats.h"
#include "render/device/HandlePool.h"

#include <cstdint>
#include <memory>

class ResourceRegistry;
struct RenderMaterial;
struct RenderTargetPair;
struct TextureDesc;
struct TextureReference;

/// The slots of the shared texture table.
enum ESharedTexture : uint32_t
{
    ESharedTexture_Placeholder = 0,     ///< 1 x 1 description, no device object
    ESharedTexture_White = 1,           ///< 1 x 1, every byte 255
    ESharedTexture_Black = 2,           ///< 1 x 1, every byte 0
    ESharedTexture_Luminance = 3,       ///< 512 x 512 L8 target, cleared to 0
    ESharedTexture_Unused = 4,          ///< never filled; render target id 3 names it
    ESharedTexture_BackBuffer = 5,      ///< the device's back buffer
    ESharedTexture_Depth = 6,           ///< the device's depth-stencil surface
    ESharedTexture_RadialFalloff = 7,   ///< the generated 128 x 128 alpha mask
    ESharedTexture_ScreenCapture = 8,   ///< 1024 x 512, made on the screen capture's first use
    ESharedTexture_Count = 9,
};

/// What CreateTargetPair makes a render-target pair from.
struct RenderTargetPairDesc
{
    uint64_t m_key = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    EFormat m_format = EFormat_A8R8G8B8;   ///< of the colour target
};

/// The renderer's textures that belong to no model: constant colours for untextured materials, a
/// luminance target, the back buffer and depth surface as textures, the radial falloff mask and
/// the screen capture texture. Each slot's texture lives in the texture pool and is published in
/// the resource registry as a texture reference under a unique key of its own, so that materials
/// and draws name it like any other texture. Also makes the render-target pairs views draw into
/// and the one-texture materials of post-processing. Built when the renderer state is
/// initialised, released at its shutdown; main thread only.
class SharedTextureTable
{
public:
    /// The key of the screen's render-target pair (both words).
    static constexpr uint32_t kScreenPairKeyWord = 0x55555555u;
    static constexpr uint32_t kLuminanceSize = 512;           ///< texels
    static constexpr uint32_t kScreenCaptureWidth = 1024;     ///< texels
    static constexpr uint32_t kScreenCaptureHeight = 512;     ///< texels

    /// `registry` is where the slots' texture references and the screen pair are published.
    explicit SharedTextureTable(ResourceRegistry& registry);
    ~SharedTextureTable();
    SharedTextureTable(const SharedTextureTable&) = delete;
    SharedTextureTable& operator=(const SharedTextureTable&) = delete;

    /// Makes the slots' textures in the order 0, 1, 2, 3, 5, 6, 7 (a table already made is
    /// released first) and takes slot 8's key. A texture whose device object cannot be made keeps
    /// its handle and key. False when a slot could get no handle (the pool is full) or its
    /// reference could not be registered; the slots made stay.
    [[nodiscard]] bool Initialise();
    /// Unregisters and destroys the texture of every slot that holds one, and the screen pair.
    void Release();

    /// kNoHandle for an empty slot or a slot number out of range.
    PoolHandle GetSlotTexture(uint32_t slot) const;
    /// 0 for a slot without a key or out of range.
    uint64_t GetSlotKey(uint32_t slot) const;
    /// Stores the handle only (the caller publishes it); ignored for a slot out of range.
    void SetSlotTexture(uint32_t slot, PoolHandle handle);

    /// The screen capture's texture: made on first use into slot 8 and published under the
    /// slot's key; later calls answer the same handle. kNoHandle before Initialise or when the
    /// pool is full.
    PoolHandle CreateScreenCaptureTexture();
    /// Unregisters and destroys the capture texture; slot 8 keeps its key for the next one.
    void ReleaseScreenCaptureTexture();

    /// The pair under the screen key, made on first use from the back buffer and the device's
    /// depth surface and registered as a render-target pair. Null when the pool is full or the
    /// key cannot be registered.
    RenderTargetPair* GetScreenTargetPair();

    /// A pair under the description's key: a colour render target and a depth-stencil surface of
    /// its size. The caller registers it and gives it back to DestroyTargetPair. Null when the
    /// pool is full.
    static RenderTargetPair* CreateTargetPair(const RenderTargetPairDesc& desc);
    /// Destroys both textures and the pair (which must no longer be registered). Null is ignored.
    static void DestroyTargetPair(RenderTargetPair* pair);

    /// A one-texture material in the frame arena (valid for the current frame): the texture
    /// handle, the render bin and blend mode given, render flags and the word at byte 26 so that
    /// the material's render flag word is `flagWord`. Null when the arena is exhausted.
    static RenderMaterial* CreateSingleTextureRecord(uint8_t renderBin, uint8_t blendMode, uint32_t flagWord,
                                                     PoolHandle texture);

private:
    struct Slot
    {
        PoolHandle m_texture = kNoHandle;
        uint64_t m_key = 0;
        std::unique_ptr<TextureReference> m_reference;
    };

    /// Pools a texture made from `desc` into the slot and publishes it under a fresh key.
    [[nodiscard]] bool CreateSlot(uint32_t slot, const TextureDesc& desc);
    /// Publishes the slot's texture under the slot's key.
    bool PublishSlot(uint32_t slot);
    void ReleaseSlot(uint32_t slot);

    ResourceRegistry& m_registry;
    Slot m_slots[ESharedTexture_Count];
    RenderTargetPair* m_screenPair = nullptr;
};
