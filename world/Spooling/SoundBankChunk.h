#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/ChunkManager.h"

#include <cstdint>
#include <memory>
#include <vector>

class SoundBankChunkManager;

/// The handler of one "SSBK" entry (a vehicle's sound bank): {"VS11", offset of the vehicle sound
/// block (0 none), offset of the bank record (0 none)}. The bank record is a bank image whose first
/// word is its bank slot and whose fourth is the length of its sample data; it is copied into the
/// handler's bank memory and uploaded from there. Handlers of one bank share one upload: the newest
/// takes over the memory that holds it, and the one leaving hands it to another still attached.
class SoundBankChunk final : public ChunkHandler
{
public:
    static constexpr uint32_t kBankMemoryBytes = 256000;

    SoundBankChunk(SoundBankChunkManager& manager, const ChunkKindRule& rule);
    ~SoundBankChunk() override;

    bool IsReady() override;

    /// The bank slot of the attached record, -1 none.
    int BankSlot() const { return m_slot; }
    /// Whether the handler has uploaded its bank and holds a reference on it.
    bool HoldsBank() const { return m_uploaded; }
    /// Whether another handler of the same bank holds the memory it plays from.
    bool IsShared() const { return m_shared; }
    /// The offset of the vehicle sound block in the entry (0 none).
    uint32_t VehicleBlockOffset() const { return m_vehicleBlock; }

protected:
    void OnDataKept() override;
    void OnDataReleasing() override;

private:
    void LetGoOfBank();
    SoundBankChunk* OtherHolder(bool shared) const;
    void Exchange(SoundBankChunk& other);

    SoundBankChunkManager& m_owner;
    std::vector<uint8_t> m_memory;   ///< the bank image uploaded from (this handler's bank memory)
    int m_slot = -1;
    uint32_t m_vehicleBlock = 0;
    /// The vehicle sound block as registered with the vehicle sound parameters, or null.
    const uint8_t* m_registered = nullptr;
    bool m_uploaded = false;
    bool m_shared = false;
};

/// Service 70: hands out "SSBK" handlers (17 at a time) and takes them back.
class SoundBankChunkManager final : public ChunkManager
{
public:
    static constexpr uint32_t kHandlerCapacity = 17;
    static constexpr uint32_t kListenerCapacity = 4;
    static constexpr int32_t kObjectType = 57;
    static const ChunkKindRule kRule;

    SoundBankChunkManager() : ChunkManager(kRule, kHandlerCapacity, kListenerCapacity) {}

protected:
    std::unique_ptr<ChunkHandler> MakeHandler() override;
};

/// Whether "SSBK" data is sound: the magic, the block offset inside it, the bank record's header
/// and sample data inside it and inside a handler's bank memory, and a slot the sound bank has.
bool CheckVehicleBankChunk(const DataBounds& data);

TAMSOL_SERVICE_TYPE(EWorldService_SoundBankChunkManager, SoundBankChunkManager);
