#pragma once

#include "world/Spooling/SpoolTypes.h"

#include <cstdint>

/// The owner of one resource kind towards the spooler: it decides where a newly streamed asset of
/// the kind lives and hears when assets come and go. Its least behaviour offers no memory to take
/// over and keeps pinned assets.
class SpoolKindOwner
{
public:
    static constexpr int32_t kNoSlot = -1;

    virtual ~SpoolKindOwner() = default;
    /// The id whose memory a new asset may take over, or kNoSlot.
    virtual int32_t AcquireSlot(uint16_t /*id*/, int /*mode*/, bool /*urgent*/) { return kNoSlot; }
    /// A displaced id offered for `id` comes back unused.
    virtual void OnLoaded(uint16_t /*id*/, int /*mode*/, int32_t /*displaced*/) {}
    virtual void ReleaseSlot(uint16_t /*id*/) {}
    virtual void ReleaseSlotOf(uint16_t /*id*/, int /*mode*/, int32_t /*displaced*/) {}
    /// A load completed; true when the owner keeps the asset pinned.
    virtual bool AddEntity(uint16_t /*id*/, int mode) { return mode == ERequestMode_Pinned; }
    virtual void SetEntityMode(uint16_t /*id*/, int /*mode*/) {}
    virtual void ResetAmbient() {}
};
