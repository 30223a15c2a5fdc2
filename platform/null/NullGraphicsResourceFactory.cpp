/*
 * Builds the null device's resources in memory. The Create methods share one order: clear the out
 * pointer, judge the arguments, let a scripted failure override that verdict, build the object
 * only if the result is still kDeviceOk, then record the call and return the result. Recording
 * comes last so that the log can carry the new object's id, or 0 when nothing was built. The
 * objects are given the same NullGraphicsShared that supplies the scripts, the config and the log
 * here.
 */
#include "platform/null/NullGraphicsResourceFactory.h"

#include "platform/image/DdsCubeLayout.h"
#include "platform/null/NullDeviceEffect.h"
#include "platform/null/NullDeviceIndexBuffer.h"
#include "platform/null/NullDeviceQuery.h"
#include "platform/null/NullDeviceSurface.h"
#include "platform/null/NullDeviceTexture.h"
#include "platform/null/NullDeviceVertexBuffer.h"
#include "platform/null/NullDeviceVertexDeclaration.h"

#include <algorithm>
#include <cstring>

NullGraphicsResourceFactory::NullGraphicsResourceFactory(std::shared_ptr<NullGraphicsShared> shared,
                                                         const DeviceCaps& caps)
    : m_shared(std::move(shared)), m_caps(caps)
{
}

// Takes one entry off the call's script even if that entry is no failure. With Ok and then a
// failure queued, the first call is decided by its own checks and the second one fails.
std::optional<DeviceResult> NullGraphicsResourceFactory::ScriptedFailure(EGraphicsCall call)
{
    const std::optional<DeviceResult> scripted = m_shared->TakeScriptedResult(call);
    if (scripted && DeviceFailed(*scripted))
        return scripted;
    return std::nullopt;
}

// Both limits are inclusive: with a cap of 2048, a side of 2048 passes and 2049 does not. A zero
// side never fits.
bool NullGraphicsResourceFactory::FitsCaps(uint32_t width, uint32_t height) const
{
    return width != 0 && height != 0 && width <= m_caps.m_maxTextureWidth && height <= m_caps.m_maxTextureHeight;
}

DeviceResult NullGraphicsResourceFactory::CreateVertexBuffer(uint32_t bytes, uint32_t usage, EPool pool,
                                                             DeviceVertexBuffer*& buffer)
{
    buffer = nullptr;
    DeviceResult result = bytes == 0 ? kDeviceInvalidCall : kDeviceOk;
    // The script is read even when the arguments were already refused, so an invalid call uses up
    // an entry too, and a scripted failure replaces kDeviceInvalidCall.
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateVertexBuffer))
        result = *failure;
    if (result == kDeviceOk)
        buffer = new NullDeviceVertexBuffer(m_shared, bytes, usage, pool);
    m_shared->GetLog().Record(EGraphicsCall_CreateVertexBuffer, GetNullObjectId(buffer),
                              {double(bytes), double(usage), double(pool)}, result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateIndexBuffer(uint32_t bytes, uint32_t usage, EFormat format,
                                                            EPool pool, DeviceIndexBuffer*& buffer)
{
    buffer = nullptr;
    // Only the two index formats are accepted; any other format, like an empty buffer, gives
    // kDeviceInvalidCall.
    const bool valid = bytes != 0 && (format == EFormat_Index16 || format == EFormat_Index32);
    DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateIndexBuffer))
        result = *failure;
    if (result == kDeviceOk)
        buffer = new NullDeviceIndexBuffer(m_shared, bytes, usage, format, pool);
    m_shared->GetLog().Record(EGraphicsCall_CreateIndexBuffer, GetNullObjectId(buffer),
                              {double(bytes), double(usage), double(format), double(pool)}, result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                                        uint32_t usage, EFormat format, EPool pool,
                                                        DeviceTexture*& texture)
{
    texture = nullptr;
    const uint32_t fullChain = GetFullMipCount(width, height);
    // Zero levels asks for the full chain. An explicit count may stop short of the chain but not
    // exceed it, which the check below enforces.
    const uint32_t levelCount = levels == 0 ? fullChain : levels;
    const bool renderTarget = (usage & EUsage_RenderTarget) != 0;
    // A row pitch of 0 at width 1 marks a format that cannot be stored. Depth formats are refused
    // here and taken by CreateDepthStencilSurface instead. A render target must also lie in the
    // default pool and not be block compressed.
    const bool valid = FitsCaps(width, height) && levelCount <= fullChain && GetFormatRowPitch(format, 1) != 0 &&
                       !IsDepthFormat(format) &&
                       (!renderTarget || (pool == EPool_Default && !IsBlockCompressedFormat(format)));
    DeviceResult result = valid ? kDeviceOk : kDeviceInvalidCall;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateTexture))
        result = *failure;
    if (result == kDeviceOk)
        texture = new NullDeviceTexture(m_shared, EResourceType_Texture, width, height, levelCount, usage, format, pool);
    // Logs `levels` as the caller gave it, so a request for the full chain shows as 0 and not as
    // the resolved count.
    m_shared->GetLog().Record(EGraphicsCall_CreateTexture, GetNullObjectId(texture),
                              {double(width), double(height), double(levels), double(usage), double(format), double(pool)},
                              result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateCubeTextureFromDds(const void* data, uint32_t bytes,
                                                                   uint32_t mipLevels, DeviceTexture*& texture)
{
    texture = nullptr;
    DdsCubeLayout layout;
    const bool parsed = ReadDdsCubeLayout(static_cast<const uint8_t*>(data), bytes, mipLevels, layout) ==
                        EDdsCubeResult_Ok;
    // The edge is looked at only after a successful parse, and stands for both width and height
    // because cube faces are square.
    DeviceResult result = parsed && FitsCaps(layout.m_edge, layout.m_edge) ? kDeviceOk : kDeviceInvalidCall;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateCubeTexture))
        result = *failure;
    if (result == kDeviceOk)
    {
        // The caller chooses neither usage nor pool for a cube: it is always a managed texture
        // without special usage. It is handed out only after the levels of all faces are filled.
        auto* cube = new NullDeviceTexture(m_shared, EResourceType_CubeTexture, layout.m_edge, layout.m_edge,
                                           layout.m_levelCount, EUsage_None, layout.m_format, EPool_Managed);
        const auto* source = static_cast<const uint8_t*>(data);
        for (uint32_t face = 0; face < kCubeFaceCount; ++face)
        {
            for (uint32_t level = 0; level < layout.m_levelCount; ++level)
            {
                const std::span<uint8_t> destination = cube->GetLevelBytes(level, face);
                // The smaller size bounds the copy, so a mismatch cannot write past the level's
                // storage: with room for 64 bytes and 128 in the layout, 64 are copied.
                const size_t copied = std::min(destination.size(), layout.m_levelBytes[level]);
                std::memcpy(destination.data(), source + layout.Offset(face, level), copied);
            }
        }
        texture = cube;
    }
    m_shared->GetLog().Record(EGraphicsCall_CreateCubeTexture, GetNullObjectId(texture),
                              {double(bytes), double(mipLevels)}, result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateDepthStencilSurface(uint32_t width, uint32_t height, EFormat format,
                                                                    DeviceSurface*& surface)
{
    surface = nullptr;
    DeviceResult result = FitsCaps(width, height) && IsDepthFormat(format) ? kDeviceOk : kDeviceInvalidCall;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateDepthStencilSurface))
        result = *failure;
    if (result == kDeviceOk)
    {
        // The caller gives only size and format; usage and pool are fixed, so the surface is
        // always described as a default-pool depth-stencil one.
        SurfaceDesc desc;
        desc.m_format = format;
        desc.m_usage = EUsage_DepthStencil;
        desc.m_pool = EPool_Default;
        desc.m_width = width;
        desc.m_height = height;
        surface = new NullDeviceSurface(m_shared, desc, false);
    }
    m_shared->GetLog().Record(EGraphicsCall_CreateDepthStencilSurface, GetNullObjectId(surface),
                              {double(width), double(height), double(format)}, result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateVertexDeclaration(std::span<const VertexElement> elements,
                                                                  DeviceVertexDeclaration*& declaration)
{
    declaration = nullptr;
    std::vector<VertexElement> kept;
    bool valid = true;
    for (const VertexElement& element : elements)
    {
        // The end marker is not kept, and elements after it are ignored. A span without a marker
        // is read to its end.
        if (element.IsEnd())
            break;
        // Once false, `valid` stays false, so one element of unknown type refuses the whole
        // declaration, though the loop goes on counting.
        valid = valid && GetDeclTypeBytes(element.m_type) != 0;
        kept.push_back(element);
    }
    // A list that is empty, or starts with the end marker, is refused as well.
    DeviceResult result = valid && !kept.empty() ? kDeviceOk : kDeviceInvalidCall;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateVertexDeclaration))
        result = *failure;
    // Must be read before `kept` is moved into the declaration, or the log could no longer tell
    // the count. Three elements and an end marker are logged as 3, also when the call fails.
    const double elementCount = double(kept.size());
    if (result == kDeviceOk)
        declaration = new NullDeviceVertexDeclaration(m_shared, std::move(kept));
    m_shared->GetLog().Record(EGraphicsCall_CreateVertexDeclaration, GetNullObjectId(declaration), {elementCount},
                              result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateOcclusionQuery(DeviceQuery*& query)
{
    query = nullptr;
    // Switched off in the config, queries answer kDeviceNotAvailable rather than
    // kDeviceInvalidCall, unless a scripted failure says otherwise.
    DeviceResult result = m_shared->GetConfig().m_occlusionQueries ? kDeviceOk : kDeviceNotAvailable;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateOcclusionQuery))
        result = *failure;
    if (result == kDeviceOk)
        query = new NullDeviceQuery(m_shared);
    m_shared->GetLog().Record(EGraphicsCall_CreateOcclusionQuery, GetNullObjectId(query), {}, result);
    return result;
}

DeviceResult NullGraphicsResourceFactory::CreateEffect(const void* code, uint32_t bytes, std::string& errors,
                                                       DeviceEffect*& effect)
{
    effect = nullptr;
    errors.clear();
    EffectPayload payload;
    DeviceResult result = kDeviceOk;
    // A refused payload gives kDeviceFail, not kDeviceInvalidCall, and leaves the reader's message
    // in `errors`.
    if (EffectPayload::Read(code, bytes, payload, &errors) != EEffectPayloadResult_Ok)
        result = kDeviceFail;
    if (const std::optional<DeviceResult> failure = ScriptedFailure(EGraphicsCall_CreateEffect))
    {
        result = *failure;
        // Replaces any message the reader left, so that the text matches the result returned.
        errors = "scripted failure";
    }
    if (result == kDeviceOk)
        effect = new NullDeviceEffect(m_shared, std::move(payload));
    // A null effect stays null through the cast, so a failed creation is recorded with id 0.
    m_shared->GetLog().Record(EGraphicsCall_CreateEffect, GetNullObjectId(static_cast<NullDeviceEffect*>(effect)),
                              {double(bytes)}, result);
    return result;
}
