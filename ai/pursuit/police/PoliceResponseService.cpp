/*
 * Steps the police response to up to five tracked offenders, each with felony and recognition on
 * two pursuit channels. Update drives it: it ages the channels, runs the offence detectors and the
 * evaluation of offences, and on dispatch steps feeds and runs one of the two police groups before
 * both groups are maintained. The radio and the HUD alert come last, because they report the state
 * those steps have left. Felony that belongs to a vehicle rather than to a tracked occupant sits
 * in a small packed map, and watched vehicles are dropped from it when they are removed. One
 * investigation target has a state of its own, in which 3 means over.
 */
#include "ai/pursuit/police/PoliceResponseService.h"

#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/manager/VehicleAiManagerService.h"
#include "ai/pursuit/police/PoliceDispatchCycle.h"
#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/seams/MissionProgressTree.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/Spooling/CityStreamer.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// One copy for the whole program, not one per service: hooks set here outlast a service and stay
// until SetSurroundings replaces them. Each hook is tested on its own, so a null one falls back to
// the running world while the others still apply.
PoliceResponseService::Surroundings s_surroundings;

CharacterInterface* WorldPlayer()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayerCharacter() : nullptr;
}

// Without a progress tree this gives -1, which is not in kModeMissions and so leads to mode 0.
int32_t CurrentMission()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetCurrentMissionValue() : -1;
}

/// The base clip group of the player's character type: the kind the recognition rate reads.
int32_t WorldPlayerModelKind()
{
    const CharacterInterface* const player = WorldPlayer();
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const CharacterTypeRecord* const type =
        player != nullptr && roster != nullptr ? roster->GetTypeRecord(player->GetCharacterType()) : nullptr;
    // A missing player, roster or type record gives 0, which UpdateRecognition treats as the
    // ordinary rate.
    return type != nullptr ? type->m_baseClipGroup : 0;
}

constexpr int32_t kModeMissions[] = {2,   3,   4,   24,  39,  90,  97,  104, 111, 158,
                                     159, 350, 361, 362, 363, 364, 375, 376, 377, 378};
} // namespace

// The test is written as "not greater than zero" so that NaN also gives 0; a plain "less than
// zero" test would let NaN through. 1.7 becomes 1, and -0.2 becomes 0.
float ClampFelony(float value)
{
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// Answers 2 for the listed missions and 0 for the rest, never 1. Dispatch uses the result as an
// index into kPoliceModeParameters, so a new value needs a row there.
int32_t PoliceModeForMission(int32_t missionId)
{
    return std::find(std::begin(kModeMissions), std::end(kModeMissions), missionId) != std::end(kModeMissions) ? 2 : 0;
}

void PoliceResponseService::SetSurroundings(const Surroundings& surroundings)
{
    s_surroundings = surroundings;
}

PoliceResponseService::PoliceResponseService()
{
    m_investigationTarget.m_kind = EAiTargetKind_None;
    m_investigationTarget.m_distance = 60.0f;
    m_investigationTarget.m_flags = 1;
    // A single reading of the era configures both groups and, inverted, the radio's form, so the
    // three agree for the life of the service.
    const bool now = PoliceGroupWorld::IsEraNow(false);
    m_groups[0].Configure(0, now, this);
    m_groups[1].Configure(1, now, this);
    // The radio is given the address of a member. m_radioWorld is declared before m_radio and is
    // therefore destroyed after it, so keep that order.
    m_radio.SetWorld(&m_radioWorld);
    m_radio.SetAlternateForm(!now);
}

PoliceResponseService::~PoliceResponseService()
{
    // The police go first, while everything they are told of is still whole.
    for (PoliceResponseGroup& group : m_groups)
        group.ClearGroup();
    RemoveAllOffenders();
    PoliceDispatchCycle::ReleaseHeavyModel(*this);
    m_vehicleFelonyCount = 0;
}

CharacterInterface* PoliceResponseService::PlayerCharacter() const
{
    return s_surroundings.m_player != nullptr ? s_surroundings.m_player() : WorldPlayer();
}

// ---- Vehicle provider ---------------------------------------------------------------------------

uint32_t PoliceResponseService::GetCount() const
{
    return m_groups[0].GetVehicleCount() + m_groups[1].GetVehicleCount();
}

// Indices run through group 0 and then on into group 1. With 3 vehicles in group 0, index 4 is
// vehicle 1 of group 1. There is no range check here, so the caller must stay below GetCount.
VehicleBody* PoliceResponseService::GetVehicle(uint32_t index) const
{
    const uint32_t first = m_groups[0].GetVehicleCount();
    return index < first ? m_groups[0].GetVehicle(index) : m_groups[1].GetVehicle(index - first);
}

VehicleBody* PoliceResponseService::FindNearestEnterable(const CharacterInterface* character, float radius,
                                                         float maxSpeed)
{
    return character != nullptr ? FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference())
                                : nullptr;
}

// The flag is set on the group's own record of the vehicle; a vehicle that neither group has on
// record is ignored.
void PoliceResponseService::TakeVehicle(VehicleBody* vehicle)
{
    for (PoliceResponseGroup& group : m_groups)
        if (PoliceDataRecordB* const record = group.FindVehicleRecord(vehicle))
            record->m_taken = 1;
}

// Undoes TakeVehicle by clearing the same flag. The caller's pointer is taken by reference but is
// not reset here.
void PoliceResponseService::ReleaseVehicle(VehicleBody*& vehicle)
{
    for (PoliceResponseGroup& group : m_groups)
        if (PoliceDataRecordB* const record = group.FindVehicleRecord(vehicle))
            record->m_taken = 0;
}

uint32_t PoliceResponseService::SubmitHudMarkers()
{
    return m_groups[0].SubmitHudMarkers(IsPoliceAlerted()) + m_groups[1].SubmitHudMarkers(IsPoliceAlerted());
}

// ---- The world step -----------------------------------------------------------------------------

void PoliceResponseService::SetPoliceMode()
{
    const int32_t mission = s_surroundings.m_missionId != nullptr ? s_surroundings.m_missionId() : CurrentMission();
    m_policeMode = PoliceModeForMission(mission);
}

// Only states 1 and 2 do anything here. State 1 ends the investigation once the player is more
// than 200 units from its point (kInvestigationRangeSq is 200 squared). State 2 counts down and
// then moves the point far away.
void PoliceResponseService::StepInvestigation()
{
    if (m_investigationState == 1)
    {
        CharacterInterface* const player = PlayerCharacter();
        if (player != nullptr)
        {
            Vector4 at;
            player->GetPosition(at);
            const Vector4 d = at.Subtract(m_investigationTarget.GetPosition());
            if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w > kInvestigationRangeSq)
                m_investigationState = 3;
        }
    }
    else if (m_investigationState == 2 && m_searchCountdown != 0 && --m_searchCountdown == 0)
    {
        // Each ground axis is shifted 5000 units against its own sign: x = 300 becomes -4700, and
        // x = -1200 becomes 3800. The state is still 2 at this point, so MoveInvestigation also
        // reports the foot offence on the radio, hastens group 0's spawn and sets the state to 0.
        Vector4 point = m_investigationTarget.GetPosition();
        point.x += point.x < 0.0f ? kInvestigationShift : -kInvestigationShift;
        point.z += point.z < 0.0f ? kInvestigationShift : -kInvestigationShift;
        MoveInvestigation(point, kNoTrafficOffence, EFootOffence_ShotInjuredCivilian, kNoVehicleAssaultOffence);
    }
}

// Runs once per world step for each record, so the counters it changes are measured in steps.
void PoliceResponseService::StepChannels(OffenderRecord& record)
{
    for (int32_t c = 0; c < kChannelCount; ++c)
    {
        FelonyChannel& channel = record.m_channels[c];
        // The count stops at 65535 instead of wrapping to 0, which would make a long-wanted
        // offender look newly wanted. It starts again from 0 as soon as the felony is gone.
        if (channel.GetFelony() > 0.0f)
            channel.m_felonyTicks = static_cast<uint16_t>(std::min<uint32_t>(channel.m_felonyTicks + 1u, 0xFFFFu));
        else
            channel.m_felonyTicks = 0;
        if (channel.m_searchTimer != 0)
            --channel.m_searchTimer;
        UpdateRecognition(record, c);
        // While an identified offender is pursued in a vehicle, the channel's felony is copied to
        // its vehicle felony, capped at 1. On foot or anonymous, the earlier value stays.
        if (channel.m_pursued != 0 && record.m_onFoot == 0 && channel.m_anonymous == 0)
            channel.m_vehicleFelony = std::min(channel.GetFelony(), 1.0f);
    }
    if (record.m_contactCooldown != 0)
        --record.m_contactCooldown;
}

// The cases are tried in order and the first match decides: a marked offence by a known offender,
// a pursuit, being seen while active or armed, and finally the fall back to full recognition or
// decay. Moving a case changes which one wins.
void PoliceResponseService::UpdateRecognition(OffenderRecord& record, int32_t c)
{
    FelonyChannel& channel = record.m_channels[c];
    CharacterInterface* const character = record.m_character;
    const bool armed = character != nullptr && character->GetHeldWeapon() != nullptr;
    if (channel.m_offenceMark != 0 && channel.m_anonymous == 0)
    {
        channel.m_recognition = 1.0f;
        return;
    }
    if (channel.m_pursued != 0)
    {
        // A pursuit does not build recognition up: it is pinned at full for a known offender and
        // at none for an anonymous one.
        channel.m_recognition = channel.m_anonymous == 0 ? 1.0f : 0.0f;
        return;
    }
    if (channel.m_seen != 0 && (channel.m_active != 0 || armed))
    {
        const int32_t kind =
            s_surroundings.m_playerModelKind != nullptr ? s_surroundings.m_playerModelKind() : WorldPlayerModelKind();
        // At 120 steps a second, the ordinary rate fills recognition from empty in 600 steps, or 5
        // seconds, and the fast rate in 300 steps, or 2.5 seconds.
        float rate = kind == 7 || kind == 8 ? kFastRecognitionRate : kRecognitionRate;
        // Scales the rate by the inverse square of the distance to the nearest police, with 25
        // units as the neutral point: 625 / 625 leaves it unchanged, while at 50 units it falls to
        // a quarter. A distance of zero skips the division and keeps the plain rate.
        if (channel.m_active != 0 && channel.m_nearestPoliceDistanceSq > 0.0f)
            rate = rate / channel.m_nearestPoliceDistanceSq * kActiveRecognitionScale;
        // An unarmed offender in a vehicle is recognised five times more slowly.
        if (character != nullptr && character->GetCurrentVehicle() != nullptr && !armed)
            rate *= kInVehicleUnarmedScale;
        if (rate > 0.0f)
        {
            channel.m_recognition += rate;
            // Passing 1 is what ends anonymity in this method; reaching exactly 1 is not enough
            // yet.
            if (channel.m_recognition > 1.0f)
            {
                channel.m_recognition = 1.0f;
                channel.m_anonymous = 0;
            }
        }
        return;
    }
    // A known offender who is still active but unseen stays fully recognised. Otherwise
    // recognition drains by 1/2400 a step, so a full value lasts 20 seconds.
    if (channel.m_active != 0 && channel.m_anonymous == 0)
        channel.m_recognition = 1.0f;
    else
        channel.m_recognition = std::max(channel.m_recognition - kRecognitionDecay, 0.0f);
}

// Passes the record's felony to the AI group chasing it on the channel about to be dispatched. It
// must run before Dispatch, which switches m_dispatchChannel to the other group. Without a
// manager, a pursuit target or a matching group, it does nothing.
void PoliceResponseService::FeedGroups(OffenderRecord& record)
{
    VehicleAiManagerService* const manager = GetVehicleAiManager();
    if (manager == nullptr)
        return;
    const int32_t c = m_dispatchChannel;
    FelonyChannel& channel = record.m_channels[c];
    if (channel.m_pursuitTarget == nullptr)
        return;
    VehicleAiGroup* const group = manager->FindGroup(channel.m_pursuitTarget, c);
    if (group == nullptr)
        return;
    const float f0 = std::max(channel.m_vehicleFelony, channel.m_drivingFelony);
    const float f1 = channel.m_footFelony;
    // Since the tick count stops at 65535, this term never exceeds about 0.46, so time alone
    // cannot bring it to full strength.
    const float f2 = static_cast<float>(channel.m_felonyTicks) / 144000.0f;
    const float f3 = static_cast<float>(group->GetPursuitTicks()) / 14400.0f;
    group->SetFelony(channel.GetPerceivedFelony());
    // The first intensity favours foot felony and the second vehicle felony, each taking the other
    // at a tenth. With vehicle 0.5, foot 0.2 and no ticks, they are 0.2 and 0.5. The third takes
    // the largest of all the terms, including the length of the pursuit.
    group->SetIntensities(std::max({0.1f * f0, f1, f2, 0.0f}), std::max({f0, 0.1f * f1, f2, 0.0f}),
                          std::max({f0, f1, f2, f3}));
}

void PoliceResponseService::Update(RoadNetwork* roads)
{
    SetPoliceMode();
    StepInvestigation();
    m_radio.Update();
    // Read before StepChannels lowers the timers, so that TellRadioOfPursuit can compare before
    // and after and notice a search starting or running out in this step.
    const bool timerWasRunning = m_playerRecord != nullptr && m_playerRecord->m_channels[0].m_searchTimer != 0;
    for (uint32_t i = 0; i < m_offenderCount; ++i)
        StepChannels(m_offenders[i]);
    // Held for the whole step because Dispatch resets the countdown, and the detectors, FeedGroups
    // and Dispatch must agree on it. The countdown starts at 0, so the first Update dispatches.
    const bool dispatchStep = m_dispatchCountdown == 0;
    for (uint32_t i = 0; i < m_offenderCount; ++i)
    {
        OffenderRecord& record = m_offenders[i];
        if (record.IsWitnessed())
            RunDetectors(record, roads, dispatchStep);
        // Runs for unwitnessed records too; only the detectors above depend on a witness.
        EvaluateOffences(record);
        if (dispatchStep)
            FeedGroups(record);
    }
    if (dispatchStep)
        Dispatch(roads);
    else
        --m_dispatchCountdown;
    // Both groups are maintained on every step, not just the one whose turn it is to be
    // dispatched.
    for (PoliceResponseGroup& group : m_groups)
        group.Maintain();
    TellRadioOfPursuit(timerWasRunning);
    bool alert = false;
    // Either channel can raise the alert, by a pursuit or by a search timer still running. With no
    // player record the alert is off.
    if (m_playerRecord != nullptr)
        for (const FelonyChannel& channel : m_playerRecord->m_channels)
            alert = alert || channel.m_pursued != 0 || channel.m_searchTimer != 0;
    m_hudAlert = alert;
    // The minimap's light: red and blue while pursued, fading white after.
    if (auto* const overlays = GetService<OverlayManager>(EService_OverlayManager))
        if (HudScreen* const screen = overlays->GetHudScreen())
            screen->SetAlert(alert);
}

// Runs one dispatch cycle for the group whose turn it is. The group gets the mode's settings
// first, so the cycle works with the current mission's values.
void PoliceResponseService::Dispatch(RoadNetwork* roads)
{
    const PoliceModeParameters& mode = kPoliceModeParameters[m_policeMode];
    PoliceResponseGroup& group = GetGroup(m_dispatchChannel);
    group.SetAiFactor(mode.m_aiFactor);
    group.SetSpawnRate(mode.m_spawnRate);
    SampleDistrictAndHeading();
    m_dispatchCycle.Run(*this, m_dispatchChannel, roads);
    m_unitSentThisCycle = 0;
    // Counted down on the steps between, so the next cycle comes 12 steps after this one.
    m_dispatchCountdown = kDispatchPeriod - 1;
    // Together with the decrement below, this alternates the channel: 0 goes to 2 and then 1, and
    // 1 goes to 0. Each group therefore gets a cycle every 24 world steps.
    if (m_dispatchChannel == 0)
        m_dispatchChannel = 2;
    --m_dispatchChannel;
}

// Turns the player's channel 0 search timer into radio events. Running now but not before is a
// start; stopped now but running before is an end, noted before the pursuit is reset. Channel 1
// plays no part here.
void PoliceResponseService::TellRadioOfPursuit(bool timerWasRunning)
{
    m_radio.NoteContact(m_playerRecord != nullptr && m_playerRecord->m_channels[0].m_pursued != 0);
    if (m_playerRecord == nullptr)
        return;
    if (m_playerRecord->m_channels[0].m_searchTimer == 0)
    {
        if (timerWasRunning)
            m_radio.NoteSearchOver();
        m_radio.ResetPursuit();
        return;
    }
    if (!timerWasRunning)
        m_radio.NotePursuitStart();
    m_radio.SetActive();
}

// Tests run from west to east and by bands of z, and the first match wins, so their order matters.
// (0, -2000) gives 2, (1000, -3000) gives 1 and (2000, 0) gives 4. From z = 1920 up, a slanted
// line divides 3 from 5: at x = 1000 it lies near z = 2842.
int32_t PoliceResponseService::DistrictAt(float x, float z)
{
    if (x < -768.0f)
        return 0;
    if (z < -1920.0f)
        return (x < 384.0f && z > -3456.0f) || (x < 1152.0f && z > -2688.0f) ? 2 : 1;
    if (z < 1920.0f)
        return x < 1536.0f ? 3 : 4;
    return z < 3991.2483f - 1.1494163f * x ? 3 : 5;
}

// The arguments put angle 0 along +z and a quarter turn along +x, so +z gives sector 5, +x gives
// 3, -z gives 1 and -x gives 7.
int32_t PoliceResponseService::HeadingSector(float dx, float dz)
{
    return HeadingSectorOfAngle(std::atan2(dx, dz));
}

// Splits the circle into eight sectors of 45 degrees, centred on the axes and diagonals. The
// bounds are odd multiples of 22.5 degrees. Expects an angle from -pi to pi, as atan2 gives.
int32_t PoliceResponseService::HeadingSectorOfAngle(float a)
{
    // The sector around -z straddles the jump between pi and -pi, so both ends are tested
    // together.
    if (a < -2.7488937f || a >= 2.7488937f)
        return 1;
    if (a < -1.9634955f)
        return 0;
    if (a < -1.1780972f)
        return 7;
    if (a < -0.3926991f)
        return 6;
    if (a < 0.3926991f)
        return 5;
    if (a < 1.1780972f)
        return 4;
    if (a < 1.9634955f)
        return 3;
    return 2;
}

bool PoliceResponseService::ReadMainViewerVelocity(Vector4& out)
{
    // The viewer keeps no velocity of its own: its ground travel since the last dispatch step.
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (streamer == nullptr || streamer->GetMainViewer() == nullptr)
    {
        // Dropping the sample makes the next viewer start afresh; otherwise the gap between its
        // position and the old one would be read as a huge velocity.
        m_viewerSampled = false;
        return false;
    }
    const Vector4 at = streamer->GetMainViewerPosition();
    const bool answered = m_viewerSampled;
    if (answered)
    {
        // 120 steps a second over 12 steps gives a factor of 10: 3 units travelled since the last
        // sample is 30 units a second. This holds only while the method is called once per
        // dispatch step.
        const float perSecond = kWorldStepsPerSecond / static_cast<float>(kDispatchPeriod);
        out = Vector4{(at.x - m_lastViewerPosition.x) * perSecond, 0.0f, (at.z - m_lastViewerPosition.z) * perSecond,
                      0.0f};
    }
    m_lastViewerPosition = at;
    m_viewerSampled = true;
    return answered;
}

// Called once per dispatch cycle. It smooths the viewer's velocity on each call, but samples the
// player for the radio less often.
void PoliceResponseService::SampleDistrictAndHeading()
{
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    if (s_surroundings.m_viewerVelocity != nullptr ? s_surroundings.m_viewerVelocity(velocity)
                                                   : ReadMainViewerVelocity(velocity))
    {
        const float oldSq = m_viewerVelocity[0] * m_viewerVelocity[0] + m_viewerVelocity[1] * m_viewerVelocity[1];
        const float newSq = velocity.x * velocity.x + velocity.z * velocity.z;
        // The smoothed value moves a tenth of the way to the new one: from 0 towards 20 it reads
        // 2, then 3.8. When both speeds are at or below 1 unit a second it is left alone, so
        // jitter at rest does not disturb it.
        if (oldSq > 1.0f || newSq > 1.0f)
        {
            m_viewerVelocity[0] += (velocity.x - m_viewerVelocity[0]) * 0.1f;
            m_viewerVelocity[1] += (velocity.z - m_viewerVelocity[1]) * 0.1f;
        }
    }
    if (m_playerRecord == nullptr || m_playerRecord->m_character == nullptr)
        return;
    if (m_radioSampleCountdown != 0)
    {
        --m_radioSampleCountdown;
        return;
    }
    // Ten calls count this down and the eleventh samples, so with a player record present samples
    // come 132 world steps, or 1.1 seconds, apart.
    m_radioSampleCountdown = kRadioSamplePeriod;
    Vector4 at;
    m_playerRecord->m_character->GetPosition(at);
    const float dx = at.x - m_lastPlayerPosition.x;
    const float dz = at.z - m_lastPlayerPosition.z;
    const float dy = at.y - m_lastPlayerPosition.y;
    // The player must be more than 10 units from the last stored position. That position is
    // replaced only on this branch, so slow movement adds up over several samples instead of being
    // lost.
    if (dx * dx + dy * dy + dz * dz > kSampleDistanceSq)
    {
        const int32_t district = DistrictAt(at.x, at.z);
        const int32_t heading = HeadingSector(dx, dz);
        // District and heading are passed on only when they differ from what the radio already
        // holds, so steady travel is not noted again and again.
        if (district != m_radio.GetDistrict().m_value)
            m_radio.NoteDistrict(district);
        if (heading != m_radio.GetHeading().m_value)
            m_radio.NoteHeading(heading);
        m_lastPlayerPosition = at;
    }
    else if (m_radio.GetHeading().m_value != PoliceRadioChatter::kStationaryHeading)
    {
        m_radio.NoteHeading(PoliceRadioChatter::kStationaryHeading);
    }
}

void PoliceResponseService::NotePlayerDead()
{
    m_radio.NoteDeath();
}

void PoliceResponseService::NotePlayerDown()
{
    m_radio.NoteOutOfPlay();
}

// ---- Investigation --------------------------------------------------------------------------------

void PoliceResponseService::MoveInvestigation(const Vector4& point, int32_t trafficRow, int32_t footRow,
                                              int32_t vehicleRow)
{
    // The point moves in every state. The radio report, the hastened spawn and the return to state
    // 0 follow only from states 2 and 3, so further reports in states 0 and 1 just shift the
    // target.
    m_investigationTarget.SetPoint(point);
    if (m_investigationState != 2 && m_investigationState != 3)
        return;
    // At most one offence is reported, the first row given in the order traffic, on foot, from
    // vehicle. Callers pass the "no offence" value for the rows that do not apply.
    if (trafficRow != kNoTrafficOffence)
        m_radio.NoteInvestigationReport(EOffenceTable_Traffic, trafficRow);
    else if (footRow != kNoFootOffence)
        m_radio.NoteInvestigationReport(EOffenceTable_OnFoot, footRow);
    else if (vehicleRow != kNoVehicleAssaultOffence)
        m_radio.NoteInvestigationReport(EOffenceTable_FromVehicle, vehicleRow);
    m_groups[0].HastenSpawn();
    m_investigationState = 0;
}

void PoliceResponseService::WithdrawTarget(AiPursuitTargetRef* target, int32_t channel)
{
    if (VehicleAiManagerService* const manager = GetVehicleAiManager())
    {
        manager->RemoveGroup(target, channel);
        manager->RemoveTarget(target, channel);
    }
}

// The target is withdrawn from the manager on both channels before it is cleared, so the manager
// does not go on holding a target that has been emptied.
void PoliceResponseService::ResetInvestigation()
{
    for (int32_t c = 0; c < kChannelCount; ++c)
        WithdrawTarget(&m_investigationTarget, c);
    m_investigationTarget.Clear();
    m_investigationState = 3;
}

// Drops the service's references to an entity that is going away: in the groups, the felony map,
// the investigation and the last wanted vehicle. A new member that keeps such a pointer needs
// clearing here too.
void PoliceResponseService::ForgetEntity(const void* entity)
{
    if (entity == nullptr)
        return;
    for (PoliceResponseGroup& group : m_groups)
        group.ForgetVehicle(entity);
    // The entity need not be a vehicle: the cast pointer is only compared with stored addresses
    // and never followed.
    const int32_t index = FindVehicleFelony(static_cast<const VehicleBody*>(entity));
    if (index >= 0)
        EraseVehicleFelony(index);
    const bool investigated =
        (m_investigationTarget.m_kind == EAiTargetKind_Entity && m_investigationTarget.m_entity == entity) ||
        (m_investigationTarget.m_kind == EAiTargetKind_Object && m_investigationTarget.m_object == entity);
    if (investigated)
        ResetInvestigation();
    if (m_lastWantedVehicle == entity)
        m_lastWantedVehicle = nullptr;
}

// ---- The vehicle felony map ---------------------------------------------------------------------

int32_t PoliceResponseService::FindVehicleFelony(const VehicleBody* vehicle) const
{
    for (uint32_t i = 0; i < m_vehicleFelonyCount; ++i)
        if (m_vehicleFelony[i].m_vehicle == vehicle)
            return static_cast<int32_t>(i);
    return -1;
}

// Closes the gap by moving later entries down, which keeps the used entries packed at the front as
// FindVehicleFelony needs. With 5 entries, erasing index 1 moves 2 to 4 into 1 to 3 and empties
// slot 4. The index must be that of a used entry, and indices found earlier may be stale
// afterwards.
void PoliceResponseService::EraseVehicleFelony(int32_t index)
{
    std::copy(m_vehicleFelony.begin() + index + 1, m_vehicleFelony.begin() + m_vehicleFelonyCount,
              m_vehicleFelony.begin() + index);
    m_vehicleFelony[--m_vehicleFelonyCount] = VehicleFelony{};
}

bool PoliceResponseService::AddVehicleFelony(const VehicleBody* vehicle, float felony)
{
    if (vehicle == nullptr || m_vehicleFelonyCount >= kMaxVehicleFelonies)
        return false;
    const int32_t index = FindVehicleFelony(vehicle);
    if (index >= 0)
    {
        m_vehicleFelony[index].m_felony = felony;
        return true;
    }
    // A new entry is put under watch so that the vehicle's removal reaches OnWatchedVehicleRemoved
    // and the entry goes with it; otherwise the map would keep a dangling pointer.
    Watch(vehicle);
    m_vehicleFelony[m_vehicleFelonyCount++] = VehicleFelony{vehicle, felony};
    return true;
}

void PoliceResponseService::OnWatchedVehicleRemoved(const VehicleBody* vehicle)
{
    ForgetEntity(vehicle);
}

// The map comes first and holds one value for both channels. Only a vehicle without an entry takes
// the felony of its tracked driver, on the channel asked for, or 0 when the driver is not tracked.
float PoliceResponseService::GetFelony(const VehicleBody* vehicle, int32_t channel) const
{
    const int32_t index = FindVehicleFelony(vehicle);
    if (index >= 0)
        return m_vehicleFelony[index].m_felony;
    if (vehicle == nullptr)
        return 0.0f;
    const CharacterInterface* const driver = vehicle->GetOccupantAtWheel();
    const OffenderRecord* const record = FindRecord(driver);
    return record != nullptr ? record->m_channels[channel != 0 ? 1 : 0].m_vehicleFelony : 0.0f;
}

// Writes to the first holder found: the vehicle's map entry, then the first tracked offender
// inside it, whether driving or not, and last a new map entry.
void PoliceResponseService::SetVehicleFelony(VehicleBody* vehicle, float value, int32_t channel)
{
    value = ClampFelony(value);
    const int32_t index = FindVehicleFelony(vehicle);
    if (index >= 0)
    {
        // A value of 0 removes the entry, since one kept at 0 would use up one of the 20 places
        // and still hide the driver's felony in GetFelony.
        if (value > 0.0f)
            m_vehicleFelony[index].m_felony = value;
        else
            EraseVehicleFelony(index);
        return;
    }
    for (uint32_t i = 0; i < m_offenderCount; ++i)
        if (m_offenders[i].m_character != nullptr && m_offenders[i].m_character->GetCurrentVehicle() == vehicle)
        {
            m_offenders[i].m_channels[channel != 0 ? 1 : 0].m_vehicleFelony = value;
            return;
        }
    if (value > 0.0f)
        AddVehicleFelony(vehicle, value);
}

// The pool is declared before the creator that builds the service in it is registered.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<PoliceResponseService>(EWorldPool_PoliceResponse);
    RegisterService(&CreateInPool<PoliceResponseService, EWorldPool_PoliceResponse, PoliceResponse>,
                    EWorldService_PoliceResponse);
}};

// Reads channel 0 only. For an untracked character it answers false and leaves the outputs
// untouched, so the caller must check the result before using them.
bool PoliceResponseService::ReadHeatMeter(const CharacterInterface* character, float (&values)[3], bool& flag) const
{
    const OffenderRecord* const record = FindRecord(character);
    if (record == nullptr)
        return false;
    const FelonyChannel& channel = record->m_channels[0];
    values[0] = channel.m_vehicleFelony;
    values[1] = channel.GetFelony();
    values[2] = channel.m_recognition;
    flag = channel.m_anonymous != 0;
    return true;
}
