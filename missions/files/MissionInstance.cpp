/*
 * Turns a mission's chunk data into tables and runs the mission through a replaceable host. Attach
 * clears the old tables, checks the image, passes its chunks to ReadChunk, asks for the animation
 * and the streamed bank, binds the property readers, and activates at once if the host's missions
 * are on. Update lets the host run the nodes, then counts down to Finish, which either restarts
 * the mission or closes and deactivates it. The host is one pointer shared by all instances, so
 * replacing it redirects them all from their next call.
 */
#include "missions/files/MissionInstance.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRenderer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/Spooling/TextTableChunkManager.h"

#include <cstring>

using namespace MissionFileLayout;

namespace
{
MissionHost s_leastHost;
// Borrowed, not owned: nothing here deletes it, so a host must be unset with SetHost(nullptr)
// before it is destroyed.
MissionHost* s_host = nullptr;

SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}
} // namespace

// Finish goes through this call and ReactivateMission instead of calling the instance directly, so
// an overriding host takes part in each end and restart.
void MissionHost::DeactivateMission(MissionInstance& mission, bool keepAnimation)
{
    mission.Deactivate(keepAnimation);
}

void MissionHost::ReactivateMission(MissionInstance& mission)
{
    mission.Activate();
}

void MissionInstance::SetHost(MissionHost* host)
{
    s_host = host;
}

MissionHost& MissionInstance::Host()
{
    return s_host != nullptr ? *s_host : s_leastHost;
}

MissionInstance::MissionInstance() : ChunkResource(kMissionTag)
{
}

MissionInstance::~MissionInstance()
{
    // Must run while the tables still exist. An active mission calls the host from here, so the
    // host has to outlive it.
    DetachChunk();
}

void MissionInstance::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    const EMissionFileFault fault = Attach(archive.EntryData(entryIndex), archive.EntrySize(entryIndex));
    if (fault == EMissionFileFault_None)
        return;
    const std::string reason = std::string("mission refused: ") + MissionFileFaultText(fault);
    if (DataEntryScope::Current() != nullptr)
        ReportLoadedEntry(entryIndex, kMissionTag, reason.c_str());
    else
        ReportDataEntry(archive.GamePath().c_str(), "", entryIndex, kMissionTag, reason.c_str());
}

EMissionFileFault MissionInstance::ReadChunk(const MissionChunk& chunk)
{
    const uint8_t* const data = chunk.m_data;
    // The properties tag occurs under both actors and nodes, so the place is tested before the
    // tag. Tags not listed are passed over without a fault.
    if (chunk.m_place == EMissionChunkPlace_Actors)
    {
        if (chunk.m_tag == kActorRecordsTag)
            m_actors.Attach(data, chunk.m_size);
        else if (chunk.m_tag == kPropertiesTag)
            m_actorProperties.Attach(data, chunk.m_size);
        return EMissionFileFault_None;
    }
    if (chunk.m_place == EMissionChunkPlace_Nodes)
    {
        if (chunk.m_tag == kNodeRecordsTag)
            m_nodes.Attach(data, chunk.m_size);
        else if (chunk.m_tag == kPropertiesTag)
            m_nodeProperties.Attach(data, chunk.m_size);
        return EMissionFileFault_None;
    }
    switch (chunk.m_tag)
    {
    case kStreamedBankTag:
        m_streamedBank.Attach(data, chunk.m_size);
        break;
    case kStringsTag:
        m_strings.Attach(data, chunk.m_size);
        break;
    case kWireCollectionsTag:
        m_wireCollections.Attach(data, chunk.m_size);
        break;
    case kNodeEntriesTag:
        m_nodeEntries.Attach(data, chunk.m_size);
        break;
    case kCountersTag:
        m_counters.Attach(data, chunk.m_size);
        break;
    case kActorSetsTag:
        m_actorSets.Attach(data, chunk.m_size);
        break;
    case kSoundBanksTag:
        m_soundBanks.Load(data, chunk.m_size);
        break;
    case kInfoTag:
        m_infoMissionId = ReadU16(data);
        std::memcpy(m_infoBlocks, data + kInfoBlockOffset, kInfoBlockBytes);
        break;
    case kAnimationTag:
        m_animationCount = int32_t(ReadU32(data));
        if (m_animationCount > 0)
            m_animationId = int16_t(ReadU16(data + kAnimationIdOffset));
        break;
    default:
        break;
    }
    return EMissionFileFault_None;
}

EMissionFileFault MissionInstance::Attach(const uint8_t* data, uint64_t size)
{
    ForgetTables();
    // ForgetTables leaves these three alone. Without the reset, a refused image would keep the
    // previous mission's id and request its animation again.
    m_infoMissionId = kNoMissionId;
    m_animationCount = 0;
    m_animationId = 0;
    // A mission the check refuses is read as an image that does not open: an empty mission.
    m_fault = CheckMissionImage(data, size);
    // ReadChunk answers no fault on every path, so m_fault holds the check's verdict alone.
    if (m_fault == EMissionFileFault_None)
        WalkMissionChunks(data, size, [this](const MissionChunk& chunk) { return ReadChunk(chunk); });
    const int32_t missionId = m_infoMissionId == kNoMissionId ? -1 : int32_t(m_infoMissionId);
    if (m_animationCount != 0)
    {
        if (SpoolableResourceManager* const spooler = Spooler())
        {
            SpoolPosition position;
            // The animation is requested where the mission itself was requested, if that is known.
            // The sign test comes first because -1 cast to uint16_t would look up mission 65535.
            const bool placed =
                missionId >= 0 &&
                spooler->GetRequestPosition(EResourceKind_Mission, uint16_t(missionId), position.m_x, position.m_z);
            spooler->RequestEntity(EResourceKind_Animation, uint16_t(m_animationId), placed ? &position : nullptr,
                                   ERequestMode_Pinned);
        }
    }
    // Has to follow the walk, which reads the bank id. The answer can be ignored, as IsReady asks
    // again later.
    m_streamedBank.Request(missionId);
    m_actorProperties.BindTables(missionId, &m_strings, &m_wireCollections, &m_counters, &m_actors, &m_actorSets);
    m_nodeProperties.BindTables(missionId, &m_strings, &m_wireCollections, &m_counters, &m_actors, &m_actorSets);
    m_actorProperties.Rewind();
    m_nodeProperties.Rewind();
    // A refused image gets here too: it counts as loaded with mission id -1 and can be activated.
    m_loaded = true;
    // Set before Activate, which stores this id in the run state and compares it with the linked
    // mission's.
    m_currentMissionId = missionId;
    if (Host().AreMissionsActivated())
        Activate();
    return m_fault;
}

bool MissionInstance::Activate()
{
    MissionHost& host = Host();
    m_actorSets.SetActorTable(&m_actors);
    host.CreateContents(*this);
    // Cleared before the first node starts; clearing afterwards would wipe an end that this node
    // had already set.
    m_runState.Reset(m_currentMissionId);
    m_counters.Reset();
    const bool started = host.StartFirstNode(*this);
    // Set even when the start fails, so that Deactivate still destroys what CreateContents made.
    m_active = true;
    // The progress tree hears of mission 5's linked status; the answer stays the start result.
    if (m_currentMissionId == kLinkedMissionId)
        host.SetMissionStatus(kLinkedStatusMission, 1);
    return started;
}

void MissionInstance::Deactivate(bool keepAnimation)
{
    // Makes a repeated call harmless: detaching after Finish neither destroys the contents nor
    // releases the animation twice.
    if (!m_active)
        return;
    Host().DestroyContents(*this);
    m_actors.ClearInstances();
    m_active = false;
    // A restart keeps the animation because Activate does not request it again; Attach alone does.
    if (!keepAnimation)
        ReleaseAnimation();
}

void MissionInstance::ReleaseAnimation()
{
    if (m_animationCount == 0)
        return;
    if (SpoolableResourceManager* const spooler = Spooler())
    {
        SpoolPosition position;
        const bool placed =
            spooler->GetRequestPosition(EResourceKind_Animation, uint16_t(m_animationId), position.m_x, position.m_z);
        spooler->ReleaseEntity(EResourceKind_Animation, uint16_t(m_animationId), placed ? &position : nullptr,
                               ERequestMode_Pinned);
    }
}

void MissionInstance::ForgetTables()
{
    m_strings.Forget();
    m_wireCollections.Forget();
    m_counters.Forget();
    m_nodeEntries.Forget();
    m_actorSets.Forget();
    m_actors.Forget();
    m_nodes.Forget();
    m_actorProperties.Forget();
    m_nodeProperties.Forget();
    // Released, not just forgotten, because the streamer has been asked for this bank and must be
    // told to let it go.
    m_streamedBank.Release();
}

void MissionInstance::DetachChunk()
{
    // Comes before ForgetTables, since the host destroys the contents while the tables are still
    // filled.
    Deactivate(false);
    ForgetTables();
    m_currentMissionId = -1;
    m_infoMissionId = kNoMissionId;
    m_loaded = false;
    m_active = false;
}

void MissionInstance::Update()
{
    MissionHost& host = Host();
    // Runs first, so an end set during this call is acted on in the same step.
    host.UpdateNodes(*this);
    if (m_runState.m_finishPending)
    {
        m_runState.m_finishPending = false;
        // With a delay the nodes stop now, while the mission stays active and its message can show
        // until the countdown runs out. Without one it finishes in this step.
        host.EmptyActiveNodes(*this);
        if (!(m_runState.m_countdown > 0.0f))
        {
            Finish();
            // Finish may have restarted the mission; going on would take a step from the new run's
            // countdown.
            return;
        }
    }
    if (m_runState.m_countdown > 0.0f)
    {
        // Less than half a step left counts as none: the rounding of the float subtractions would
        // otherwise add a step to a countdown of whole steps (1.5 s would take 181).
        m_runState.m_countdown -= kStepSeconds;
        // A delay of 0.02 s goes to about 0.0117, then 0.0033, which is below the half step of
        // 0.0042, so it finishes on the second step.
        if (m_runState.m_countdown < kStepSeconds * 0.5f)
            Finish();
    }
}

void MissionInstance::Finish()
{
    MissionHost& host = Host();
    // Stops Draw from showing the message; a restart clears it again through Reset.
    m_runState.m_finished = true;
    host.OnMissionEnd(*this);
    // The flag decides, not the result: a SetResult made after SetEnd does not change it.
    if (m_runState.m_restart)
    {
        host.DeactivateMission(*this, true);
        host.ReactivateMission(*this);
        return;
    }
    host.CloseMission(*this);
    host.DeactivateMission(*this, false);
}

void MissionInstance::Draw(TextQuadTarget* target)
{
    const MissionRunState& state = m_runState;
    if ((state.m_result != EMissionResult_Restart && state.m_result != EMissionResult_Completed) || state.m_finished ||
        !state.m_message.IsLocalised())
        return;
    auto* const text = GetService<TextRenderer>(EService_TextRenderer);
    const auto* const tables = GetService<TextTableChunkManager>(EWorldService_TextTableChunkManager);
    if (text == nullptr || tables == nullptr)
        return;
    const int32_t table = tables->FindTable(state.m_message.GetTableKey());
    // The message's text table is not there, so nothing is drawn; the lookup is repeated at the
    // next Draw.
    if (table == TextTableChunkManager::kNoTable)
        return;
    TextStyle style;
    style.m_fontSlot = text->CurrentSlot();
    style.m_stringTable = table;
    style.m_x = kMessageX;
    style.m_y = kMessageY;
    style.m_wrapWidth = kMessageWrap;
    style.m_scaleX = 1.0f;
    style.m_scaleY = 1.0f;
    style.m_justify = TextStyle::EJustify_Centre;
    text->DrawStringIdText(target, style, uint32_t(state.m_message.GetTextId()));
}
