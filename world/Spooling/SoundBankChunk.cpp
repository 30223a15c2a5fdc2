/*
 * Checks vehicle sound bank entries, registers their parameter block and uploads their bank record
 * from memory the handler owns. OnDataKept does the work, IsReady polls the upload, and
 * LetGoOfBank undoes both on release or destruction. OnDataKept follows the entry's offsets
 * without testing them, so CheckVehicleBankChunk has to have passed first. Handlers of one slot
 * swap their buffers, so that the one not marked shared owns the memory being played.
 */
#include "world/Spooling/SoundBankChunk.h"

#include "core/files/FourCC.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/SoundBank.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "world/chunks/ChunkWords.h"

#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kMagic = fourCC("VS11");
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kRecordHeaderBytes = 16;

SoundBank* Banks()
{
    return ServiceTable[EService_SoundBank] != nullptr ? GetService<SoundBank>(EService_SoundBank) : nullptr;
}

/// The record's bytes: its sample data offset (third word) plus the sample data length (fourth).
uint64_t RecordBytes(const DataBounds& data, uint32_t record)
{
    // Added in 64 bits, since 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 and pass the size
    // checks.
    return uint64_t(ChunkWord(data, record + 8)) + ChunkWord(data, record + 12);
}
} // namespace

const ChunkKindRule SoundBankChunkManager::kRule{fourCC("SSBK"), 0, 255, &CheckVehicleBankChunk,
                                                 SoundBankChunkManager::kObjectType};

bool CheckVehicleBankChunk(const DataBounds& data)
{
    if (data.Size() < kHeaderBytes || ChunkWord(data, 0) != kMagic)
        return false;
    const uint32_t block = ChunkWord(data, 4);
    const uint32_t record = ChunkWord(data, 8);
    if (block != 0 && (block < kHeaderBytes || uint64_t(block) + VehicleSoundParamBlock::kBytes > data.Size()))
        return false;
    if (record == 0)
        return true;
    if (record < kHeaderBytes || uint64_t(record) + kRecordHeaderBytes > data.Size())
        return false;
    const uint64_t bytes = RecordBytes(data, record);
    // The subtraction cannot wrap, because the record's header was just found to lie inside the
    // data. In a 1000-byte entry with the record at 200, up to 800 bytes are accepted.
    return ChunkWord(data, record) < uint32_t(SoundBank::kSlotCount) && bytes >= kRecordHeaderBytes &&
           bytes <= data.Size() - record && bytes <= SoundBankChunk::kBankMemoryBytes;
}

std::unique_ptr<ChunkHandler> SoundBankChunkManager::MakeHandler()
{
    return std::make_unique<SoundBankChunk>(*this, kRule);
}

SoundBankChunk::SoundBankChunk(SoundBankChunkManager& manager, const ChunkKindRule& rule)
    : ChunkHandler(manager, rule), m_owner(manager)
{
}

SoundBankChunk::~SoundBankChunk()
{
    LetGoOfBank();
}

SoundBankChunk* SoundBankChunk::OtherHolder(bool shared) const
{
    // Needs m_slot to be set already, as handlers are matched by slot.
    for (uint32_t i = 0; i < m_owner.HandlerCount(); ++i)
    {
        auto* const other = static_cast<SoundBankChunk*>(m_owner.Handler(i));
        if (other != nullptr && other != this && other->m_uploaded && other->m_slot == m_slot &&
            other->m_shared == shared)
            return other;
    }
    return nullptr;
}

void SoundBankChunk::Exchange(SoundBankChunk& other)
{
    // Swapping vectors moves no bytes, so a pointer the sound bank was given stays valid under its
    // new owner.
    std::swap(m_memory, other.m_memory);
}

void SoundBankChunk::OnDataKept()
{
    const DataBounds& data = Data();
    m_vehicleBlock = ChunkWord(data, 4);
    if (m_vehicleBlock != 0)
        if (auto* params = GetService<VehicleSoundParams>(EService_VehicleSoundParams))
            m_registered = params->Register(data.Data() + m_vehicleBlock) ? data.Data() + m_vehicleBlock : nullptr;
    const uint32_t record = ChunkWord(data, 8);
    SoundBank* const banks = Banks();
    if (record == 0 || banks == nullptr)
        return;
    m_slot = int(ChunkWord(data, record));
    const auto bytes = uint32_t(RecordBytes(data, record));
    // A handler already holding this bank gives its memory (which the bank plays from) to this one
    // and keeps this one's; it is then the one marked shared.
    SoundBankChunk* const holder = OtherHolder(false);
    if (holder != nullptr)
    {
        // The entry's own record is not copied here; the upload below passes the memory already in
        // use.
        Exchange(*holder);
        holder->m_shared = true;
    }
    else
        m_memory.assign(data.Data() + record, data.Data() + record + bytes);
    m_shared = false;
    if (banks->UploadBank(0, m_slot, m_memory.data(), uint32_t(m_memory.size())))
    {
        m_uploaded = true;
        return;
    }
    if (holder != nullptr)
    {
        // The upload failed, so the holder gets its playing memory back before this handler clears
        // its own.
        Exchange(*holder);
        holder->m_shared = false;
    }
    m_memory.clear();
    m_slot = -1;
}

void SoundBankChunk::OnDataReleasing()
{
    LetGoOfBank();
}

void SoundBankChunk::LetGoOfBank()
{
    // Both OnDataReleasing and the destructor come here; the fields reset below make a second call
    // harmless.
    if (m_registered != nullptr)
        if (auto* params = GetService<VehicleSoundParams>(EService_VehicleSoundParams))
            params->Unregister(m_registered);
    m_registered = nullptr;
    if (m_uploaded)
    {
        // The memory the bank plays from goes to a handler still holding the bank.
        if (!m_shared)
        {
            // The handover comes before UnloadBank and while m_slot is still set, since
            // OtherHolder searches by it.
            if (SoundBankChunk* const sharer = OtherHolder(true); sharer != nullptr)
            {
                Exchange(*sharer);
                sharer->m_shared = false;
            }
        }
        if (SoundBank* const banks = Banks(); banks != nullptr)
            banks->UnloadBank(m_slot);
    }
    m_uploaded = false;
    m_shared = false;
    m_slot = -1;
    m_vehicleBlock = 0;
    // Swapping with an empty vector gives the storage back, which clear would not have to do.
    std::vector<uint8_t>().swap(m_memory);
}

bool SoundBankChunk::IsReady()
{
    SoundBank* const banks = Banks();
    // A handler that uploaded nothing is ready at once, so an entry without a bank, or with a
    // refused one, does not hold up its load.
    return !m_uploaded || banks == nullptr || (banks->MarkBankLoaded(m_slot) && banks->IsBankLoaded(m_slot));
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<SoundBankChunkManager>, EWorldService_SoundBankChunkManager);
}};
