#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/Spooling/SpoolKindOwner.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

/// The owner of the Audio kind (service 72): one streamed bank at a time. A replaceable bank is
/// offered for replacement by the next request; a pinned one is not.
class AudioSpoolOwner : public SpoolKindOwner
{
public:
    int32_t AcquireSlot(uint16_t id, int mode, bool urgent) override;
    void ReleaseSlot(uint16_t id) override;
    void ReleaseSlotOf(uint16_t id, int mode, int32_t displaced) override;
    bool AddEntity(uint16_t id, int mode) override;

    int32_t HeldId() const { return m_heldId; }
    bool IsPinned() const { return m_pinned; }

private:
    int32_t m_heldId = kNoSlot;
    bool m_pinned = false;
};

/// The owner of the Localisation kind (service 73): text assets never displace each other.
class LocalisationSpoolOwner : public SpoolKindOwner
{
public:
    int32_t AcquireSlot(uint16_t id, int mode, bool urgent) override;
    void ReleaseSlot(uint16_t id) override;
    void ReleaseSlotOf(uint16_t id, int mode, int32_t displaced) override;
    bool AddEntity(uint16_t id, int mode) override;

    int32_t HeldId() const { return m_heldId; }

private:
    int32_t m_heldId = kNoSlot;
};

TAMSOL_SERVICE_TYPE(EWorldService_AudioSpoolOwner, AudioSpoolOwner);
TAMSOL_SERVICE_TYPE(EWorldService_LocalisationSpoolOwner, LocalisationSpoolOwner);
