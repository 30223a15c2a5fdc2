/*
 * Holds a mission's claims on sound banks and gives them back. For the streamed bank, Attach reads
 * the id, Request asks for it and IsReady asks again until the streamer agrees. The bank list
 * takes references in Load and drops them in ReleaseAll, which its destructor calls. Services are
 * looked up at each use, and a missing one leaves that step undone.
 */
#include "missions/files/MissionSoundTables.h"

#include "core/registry/ServiceTable.h"
#include "core/registry/ServiceTypes.h"
#include "sound/SoundBank.h"
#include "world/Spooling/SoundBankStreamer.h"
#include "world/Spooling/SpoolTypes.h"
#include "world/Spooling/SpoolableResourceManager.h"

using namespace MissionFileLayout;

void MissionStreamedBank::Attach(const uint8_t* data, uint64_t size)
{
    m_bankId = -1;
    m_ready = true;
    // A first word of zero means that the chunk names no bank; the id stays -1, which counts as
    // ready.
    if (data != nullptr && size >= kStreamedBankBytes && ReadU32(data) != 0)
    {
        m_bankId = int32_t(ReadU32(data + kStreamedBankIdOffset));
        m_ready = false;
    }
}

bool MissionStreamedBank::Ask()
{
    auto* const streamer = GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer);
    if (streamer == nullptr)
        return false;
    const auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    SpoolPosition position;
    // The bank is asked for at the mission's own position when the spooler knows it, otherwise
    // without a position.
    if (spooler != nullptr && m_missionId >= 0 &&
        spooler->GetRequestPosition(EResourceKind_Mission, uint16_t(m_missionId), position.m_x, position.m_z))
        return streamer->RequestBankAt(m_bankId, position);
    return streamer->RequestBank(m_bankId);
}

bool MissionStreamedBank::Request(int32_t missionId)
{
    m_missionId = missionId;
    if (m_bankId < 0)
        return m_ready = true;
    if (missionId >= 0)
        m_ready = Ask();
    return m_ready;
}

bool MissionStreamedBank::IsReady()
{
    if (m_bankId < 0)
        return true;
    if (!m_ready && m_missionId >= 0)
        m_ready = Ask();
    return m_ready;
}

void MissionStreamedBank::Release()
{
    if (m_bankId >= 0)
    {
        if (auto* const streamer = GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer))
            streamer->ReleaseBank(m_bankId);
    }
    m_bankId = -1;
    m_ready = true;
}

MissionSoundBankList::~MissionSoundBankList()
{
    ReleaseAll();
}

void MissionSoundBankList::Load(const uint8_t* data, uint64_t size)
{
    if (data == nullptr || size < kCountBytes)
        return;
    auto* const banks =
        ServiceTable[EService_SoundBank] != nullptr ? GetService<SoundBank>(EService_SoundBank) : nullptr;
    if (banks == nullptr)
        return;
    const uint32_t count = ReadU32(data);
    // Ids outside the bank slots are skipped; no more are kept than the list holds.
    for (uint32_t i = 0; i < count && m_count < kMaxSoundBanks; ++i)
    {
        const uint32_t id = ReadU32(data + kCountBytes + uint64_t(i) * kSoundBankIdBytes);
        if (id > kMaxSoundBankId)
            continue;
        // Ids that were refused are not kept, so ReleaseAll gives back exactly the references
        // taken here.
        if (banks->AddBankRef(int(id)))
            m_ids[m_count++] = int32_t(id);
    }
    banks->Update();
}

void MissionSoundBankList::ReleaseAll()
{
    if (m_count == 0)
        return;
    auto* const banks =
        ServiceTable[EService_SoundBank] != nullptr ? GetService<SoundBank>(EService_SoundBank) : nullptr;
    for (uint32_t i = 0; banks != nullptr && i < m_count; ++i)
        banks->ReleaseBankRef(m_ids[i]);
    // Emptied so that the destructor does not release the same references again.
    m_count = 0;
}
