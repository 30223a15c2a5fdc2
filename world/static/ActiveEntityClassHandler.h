#pragma once

#include "world/static/PackedEntityRecord.h"

#include <cstdint>

/// What the active entity set does with the records of one entity class: makes an instance of an
/// activated record (or refuses), gives its record back, and forgets it.
class ActiveEntityClassHandler
{
public:
    virtual ~ActiveEntityClassHandler() = default;
    /// Forgets every instance.
    virtual void Clear() = 0;
    /// An instance of the record, or null to refuse.
    virtual void* Create(const PackedEntityRecord& record) = 0;
    virtual PackedEntityRecord* GetRecord(void* instance) = 0;
    virtual void Destroy(void* instance) = 0;
};

/// The handler of every class with no run-time instances: refuses them all.
class RefusingClassHandler final : public ActiveEntityClassHandler
{
public:
    void Clear() override {}
    void* Create(const PackedEntityRecord&) override { return nullptr; }
    PackedEntityRecord* GetRecord(void*) override { return nullptr; }
    void Destroy(void*) override {}
};

/// Keeps a copy of each activated record (8 bytes, the whole of a class-9 record) in a fixed pool.
class RecordCopyClassHandler final : public ActiveEntityClassHandler
{
public:
    static constexpr uint32_t kCapacity = 200;

    void Clear() override;
    /// Null when all 200 copies are in use.
    void* Create(const PackedEntityRecord& record) override;
    PackedEntityRecord* GetRecord(void* instance) override { return static_cast<PackedEntityRecord*>(instance); }
    void Destroy(void* instance) override;

    uint32_t InUse() const { return m_inUse; }

private:
    PackedEntityRecord m_copies[kCapacity] = {};
    bool m_used[kCapacity] = {};
    uint16_t m_free[kCapacity] = {};
    uint32_t m_freeCount = 0;
    uint32_t m_untouched = 0;
    uint32_t m_inUse = 0;
};
