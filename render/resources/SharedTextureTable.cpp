/*
 * Builds a fixed set of shared textures and hands them out by slot number. A slot is filled in two
 * steps: the handle pool makes the texture, then a reference to it is registered under the slot's
 * key; release undoes these in reverse, so the registry does not point at a destroyed reference.
 * Handles mark what is live, while keys outlast a release, which lets the screen capture come and
 * go under one key. Render-target pairs and one-texture materials are made apart from the slots,
 * and only the screen's own pair is kept here.
 */
#include "render/resources/SharedTextureTable.h"

#include "render/device/FrameArena.h"
#include "render/resources/GeneratedTextures.h"
#include "render/device/HandlePools.h"
#include "render/effects/MaterialParameterSet.h"
#include "render/core/RenderHandleTables.h"
#include "render/core/RenderTargetPair.h"
#include "render/effects/ResourceRegistry.h"
#include "render/device/Texture.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t kSmallSize = 1;   ///< texels of the constant-colour textures
constexpr uint8_t kWhiteByte = 255;
constexpr uint8_t kBlackByte = 0;

/// Offsets into a material record (RenderMaterial) of the words a one-texture material sets
/// beyond its state bytes.
constexpr size_t kNextWordOffset = 12;
constexpr size_t kFlagWordHighOffset = 26;
constexpr uint32_t kNextWordValue = 1;
constexpr uint32_t kFlagWordHighShift = 8;
constexpr uint32_t kFlagByteMask = 0xFFu;

TextureDesc MakeDesc(ETextureKind kind, uint32_t width, uint32_t height, EFormat format)
{
    TextureDesc desc;
    desc.m_kind = kind;
    desc.m_width = width;
    desc.m_height = height;
    desc.m_format = format;
    desc.m_levelCount = 1;
    return desc;
}
}

SharedTextureTable::SharedTextureTable(ResourceRegistry& registry) : m_registry(registry) {}

// The registry is held by reference and used here, so it has to outlive the table. After an
// earlier Release this finds no handles and no pair, and does nothing.
SharedTextureTable::~SharedTextureTable()
{
    Release();
}

bool SharedTextureTable::Initialise()
{
    // Has to come before the slots are refilled: the stored handles and references are the table's
    // only way back to the old textures and registrations.
    Release();
    for (Slot& slot : m_slots)
    {
        slot.m_texture = kNoHandle;
        // Release leaves keys in place. Clearing them makes a slot that gets no handle below
        // answer key 0 and not its old one.
        slot.m_key = 0;
    }

    // In slot order; slot 4 stays empty and slot 8's texture comes with the screen capture.
    bool ok = CreateSlot(ESharedTexture_Placeholder,
                         MakeDesc(ETextureKind_Placeholder, kSmallSize, kSmallSize, EFormat_A8R8G8B8));
    // CreateSlot stands left of the && so that it still runs after an earlier slot has failed;
    // with the operands swapped, one failure would skip the remaining slots.
    ok = CreateSlot(ESharedTexture_White, MakeDesc(ETextureKind_Image, kSmallSize, kSmallSize, EFormat_A8R8G8B8)) && ok;
    if (GpuTexture* white = GpuHandlePools::Instance().GetTexture(m_slots[ESharedTexture_White].m_texture))
        white->Fill(kWhiteByte);
    ok = CreateSlot(ESharedTexture_Black, MakeDesc(ETextureKind_Image, kSmallSize, kSmallSize, EFormat_A8R8G8B8)) && ok;
    if (GpuTexture* black = GpuHandlePools::Instance().GetTexture(m_slots[ESharedTexture_Black].m_texture))
        black->Fill(kBlackByte);
    // A blank texture is made cleared to 0.
    ok = CreateSlot(ESharedTexture_Luminance,
                    MakeDesc(ETextureKind_Image, kLuminanceSize, kLuminanceSize, EFormat_L8)) && ok;
    ok = CreateSlot(ESharedTexture_BackBuffer, MakeDesc(ETextureKind_BackBuffer, 0, 0, EFormat_Unknown)) && ok;
    ok = CreateSlot(ESharedTexture_Depth, MakeDesc(ETextureKind_DeviceDepth, 0, 0, EFormat_Unknown)) && ok;
    ok = CreateSlot(ESharedTexture_RadialFalloff,
                    MakeDesc(ETextureKind_Image, GeneratedTextures::kFalloffSize, GeneratedTextures::kFalloffSize,
                             EFormat_A8R8G8B8)) && ok;
    if (GpuTexture* falloff = GpuHandlePools::Instance().GetTexture(m_slots[ESharedTexture_RadialFalloff].m_texture))
    {
        // A texture without its device object (no device yet) has no level to take the mask; like
        // a texture whose device object cannot be made, that does not fail the table.
        static_cast<void>(GeneratedTextures::WriteRadialFalloff(*falloff, GeneratedTextures::kFalloffStrength));
    }
    // Only the key is taken here. CreateScreenCaptureTexture reads a nonzero key as the sign that
    // this function has run.
    m_slots[ESharedTexture_ScreenCapture].m_key = m_registry.NextUniqueKey();
    return ok;
}

// When publishing fails, the slot keeps its texture and key without a reference; ReleaseSlot copes
// with that state and still destroys the texture.
bool SharedTextureTable::CreateSlot(uint32_t slot, const TextureDesc& desc)
{
    const PoolHandle texture = GpuHandlePools::Instance().CreateTextureHandle(desc);
    if (texture == kNoHandle)
        return false;
    m_slots[slot].m_texture = texture;
    m_slots[slot].m_key = m_registry.NextUniqueKey();
    return PublishSlot(slot);
}

bool SharedTextureTable::PublishSlot(uint32_t slot)
{
    Slot& entry = m_slots[slot];
    auto reference = std::make_unique<TextureReference>(entry.m_key, GpuHandlePools::Instance().GetTexture(entry.m_texture));
    // The registry receives a raw pointer while ownership stays on this side. A refused reference
    // dies with the local; an accepted one moves into the slot, which leaves its address, and so
    // the registered pointer, unchanged.
    if (!m_registry.Insert(EResourceCategory_TextureReference, reference.get()))
        return false;
    entry.m_reference = std::move(reference);
    return true;
}

void SharedTextureTable::ReleaseSlot(uint32_t slot)
{
    Slot& entry = m_slots[slot];
    if (entry.m_texture == kNoHandle)
        return;
    if (entry.m_reference != nullptr)
    {
        // The registration goes first, while the reference still exists to supply its key and
        // before the registered pointer dangles.
        m_registry.Remove(entry.m_reference->GetKeyLow(), entry.m_reference->GetKeyHigh());
        entry.m_reference.reset();
    }
    GpuHandlePools::Instance().DestroyTexture(entry.m_texture);
    entry.m_texture = kNoHandle;
}

void SharedTextureTable::Release()
{
    for (uint32_t slot = 0; slot < ESharedTexture_Count; ++slot)
        ReleaseSlot(slot);
    if (m_screenPair != nullptr)
    {
        m_registry.Remove(kScreenPairKeyWord, kScreenPairKeyWord);
        DestroyTargetPair(m_screenPair);
        m_screenPair = nullptr;
    }
}

PoolHandle SharedTextureTable::GetSlotTexture(uint32_t slot) const
{
    return slot < ESharedTexture_Count ? m_slots[slot].m_texture : kNoHandle;
}

uint64_t SharedTextureTable::GetSlotKey(uint32_t slot) const
{
    return slot < ESharedTexture_Count ? m_slots[slot].m_key : 0;
}

// The previous handle is overwritten, not destroyed, and an existing reference is not rebuilt, so
// a caller replacing a live texture has to release the slot first.
void SharedTextureTable::SetSlotTexture(uint32_t slot, PoolHandle handle)
{
    if (slot < ESharedTexture_Count)
        m_slots[slot].m_texture = handle;
}

PoolHandle SharedTextureTable::CreateScreenCaptureTexture()
{
    Slot& entry = m_slots[ESharedTexture_ScreenCapture];
    if (entry.m_texture != kNoHandle)
        return entry.m_texture;
    if (entry.m_key == 0)
        return kNoHandle;   // the table is not initialised
    const PoolHandle texture = GpuHandlePools::Instance().CreateTextureHandle(
        MakeDesc(ETextureKind_Image, kScreenCaptureWidth, kScreenCaptureHeight, EFormat_X8R8G8B8));
    if (texture == kNoHandle)
        return kNoHandle;
    SetSlotTexture(ESharedTexture_ScreenCapture, texture);
    if (!PublishSlot(ESharedTexture_ScreenCapture))
    {
        // No reference was stored, so this only destroys the new texture and empties the slot. The
        // key stays, and the next call tries again.
        ReleaseSlot(ESharedTexture_ScreenCapture);
        return kNoHandle;
    }
    return texture;
}

void SharedTextureTable::ReleaseScreenCaptureTexture()
{
    ReleaseSlot(ESharedTexture_ScreenCapture);
}

RenderTargetPair* SharedTextureTable::GetScreenTargetPair()
{
    if (m_screenPair != nullptr)
        return m_screenPair;
    // The cast widens the word before the shift, since shifting a 32-bit value by 32 is undefined.
    // The key becomes 0x5555555555555555.
    auto pair = std::make_unique<RenderTargetPair>((uint64_t(kScreenPairKeyWord) << 32) | kScreenPairKeyWord);
    GpuHandlePools& pools = GpuHandlePools::Instance();
    pair->m_colour = pools.CreateTextureHandle(MakeDesc(ETextureKind_BackBuffer, 0, 0, EFormat_Unknown));
    pair->m_depth = pools.CreateTextureHandle(MakeDesc(ETextureKind_DeviceDepth, 0, 0, EFormat_Unknown));
    // Insert is reached only with both handles valid and comes last, so a pair on the failure path
    // is never registered and can be deleted directly.
    if (pair->m_colour == kNoHandle || pair->m_depth == kNoHandle ||
        !m_registry.Insert(EResourceCategory_RenderTargetPair, pair.get()))
    {
        // DestroyTargetPair deletes the pair itself, so the unique_ptr has to let go first or it
        // would be deleted twice.
        DestroyTargetPair(pair.release());
        return nullptr;
    }
    m_screenPair = pair.release();
    return m_screenPair;
}

RenderTargetPair* SharedTextureTable::CreateTargetPair(const RenderTargetPairDesc& desc)
{
    auto pair = std::make_unique<RenderTargetPair>(desc.m_key);
    GpuHandlePools& pools = GpuHandlePools::Instance();
    pair->m_colour =
        pools.CreateTextureHandle(MakeDesc(ETextureKind_RenderTarget, desc.m_width, desc.m_height, desc.m_format));
    pair->m_depth = pools.CreateTextureHandle(MakeDesc(ETextureKind_DepthSurface, desc.m_width, desc.m_height, EFormat_D24S8));
    if (pair->m_colour == kNoHandle || pair->m_depth == kNoHandle)
    {
        DestroyTargetPair(pair.release());
        return nullptr;
    }
    return pair.release();
}

void SharedTextureTable::DestroyTargetPair(RenderTargetPair* pair)
{
    if (pair == nullptr)
        return;
    GpuHandlePools& pools = GpuHandlePools::Instance();
    pools.DestroyTexture(pair->m_colour);
    pools.DestroyTexture(pair->m_depth);
    delete pair;
}

RenderMaterial* SharedTextureTable::CreateSingleTextureRecord(uint8_t renderBin, uint8_t blendMode, uint32_t flagWord,
                                                              PoolHandle texture)
{
    void* memory = FrameArena::Instance().Allocate(sizeof(RenderMaterial), alignof(RenderMaterial));
    if (memory == nullptr)
        return nullptr;
    // The arena owns the memory, so the record must not be passed to delete. Value-initialisation
    // comes before the raw byte writes below, which it would otherwise wipe out.
    auto* material = new (memory) RenderMaterial{};
    material->m_texture = uint32_t(texture);
    material->m_renderBin = renderBin;
    material->m_blendMode = blendMode;
    material->m_renderFlags = uint8_t(flagWord & kFlagByteMask);
    material->m_stateByte7 = 0;
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(material);
    const uint32_t next = kNextWordValue;
    std::memcpy(bytes + kNextWordOffset, &next, sizeof(next));
    // The flag word is split: its low byte went to m_renderFlags and bits 8 to 23 go to bytes 26
    // and 27. For 0x00ABCDEF the flags byte is 0xEF and this word 0xABCD; bits 24 to 31 are
    // dropped by the narrowing.
    const uint16_t high = uint16_t(flagWord >> kFlagWordHighShift);
    std::memcpy(bytes + kFlagWordHighOffset, &high, sizeof(high));
    return material;
}
