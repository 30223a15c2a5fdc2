/*
 * Turns one vehicle's status into engine, tyre and event sounds. After Assign, each Compute reads
 * the status, finds the model's parameter block and passes both to ComputeState, which sets pitch
 * and volume on held voices and plays one-shot cues. Apply is a separate pass over the voices that
 * Compute does not make itself. The first ComputeState binds the voices, and m_previous keeps the
 * last pass's state so that the steps can react to changes. A missing block or a silent state
 * releases everything, and a vehicle must then be assigned again.
 */
#include "sound/vehicle/VehicleSoundSet.h"

#include "sound/vehicle/SurfaceSoundTables.h"
#include "sound/vehicle/VehicleSoundParams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
using EOffset = VehicleSoundParamBlock::EOffset;

// Skid volume rises from 0 at a skid of 0.2 to the entry's full volume at 1, as (1 - 0.2) * 1.25 =
// 1.
constexpr float kSkidStart = 0.2f;
constexpr float kSkidScale = 1.25f;
constexpr float kRollStart = 2.5f;
constexpr float kLiftOffLevel = 0.1f;
constexpr float kAudible = 0.0001f;
constexpr float kSpecialFall = 0.01f;
/// The siren voices of the two emergency models play from a bank of their own.
constexpr uint32_t kSirenModels[] = {86, 89};
constexpr int kSirenBank = 10;
constexpr int kCompanionBank = 6;
constexpr int kCompanionSound = 4;

/// A wheel's tyre sound; none while it is off the ground.
SurfaceSoundChoice SkidOf(const SurfaceSoundTables& tables, uint32_t tyres, const VehicleSoundState& state, int wheel)
{
    if (state.m_offGround[wheel] != 0)
        return SurfaceSoundChoice{};
    return tables.LookupSkid(tyres, state.m_surfaces[wheel], state.m_alternative[wheel] != 0);
}

SurfaceSoundChoice RollOf(const SurfaceSoundTables& tables, const VehicleSoundState& state, int wheel)
{
    if (state.m_offGround[wheel] != 0)
        return SurfaceSoundChoice{};
    return tables.LookupRoll(state.m_surfaces[wheel], state.m_alternative[wheel] != 0);
}

/// Whether `candidate` beats `best`: any sound beats none, then the higher priority.
bool Beats(const SurfaceSoundChoice& candidate, const SurfaceSoundChoice& best, bool winsTies)
{
    if (!candidate.HasSound())
        return false;
    if (!best.HasSound())
        return true;
    return winsTies ? candidate.m_priority >= best.m_priority : candidate.m_priority > best.m_priority;
}

bool IsOccupantEvent(int32_t code)
{
    return code == 31 || code == 32 || (code >= 52 && code <= 57);
}
} // namespace

// Lets go of the old vehicle first, so a wrecked one leaves the set empty. No voice starts here;
// that waits for the first ComputeState, which has the parameter block.
bool VehicleSoundSet::Assign(VehicleBody& vehicle)
{
    Release();
    VehicleStatus status;
    vehicle.FillStatus(status);
    if (status.m_wrecked != 0)
        return false;
    m_status = status;
    m_vehicle = &vehicle;
    m_keepAlive = kKeepAlive;
    m_bound = false;
    return true;
}

void VehicleSoundSet::Release()
{
    StopAllSounds();
    m_vehicle = nullptr;
    m_block = VehicleSoundParamBlock{};
    m_status = VehicleStatus{};
    m_previous = VehicleSoundState{};
    m_keepAlive = 0;
    m_countA = m_countB = 0;
    m_liftOffCooldown = 0;
    m_specialCountdown = 0.0f;
    m_bound = false;
}

void VehicleSoundSet::StopAllSounds()
{
    for (VehicleVoice* voice : {&m_extra, &m_special, &m_voiceP, &m_voiceQ, &m_secondSpecial, &m_companion, &m_skid,
                                &m_rolling})
        voice->Stop();
    for (int layer = 0; layer < kLayers; ++layer)
    {
        m_layersA[layer].Stop();
        m_layersB[layer].Stop();
    }
    for (SoundHandle* handle : {&m_liftOffHandle, &m_pairedHandle, &m_occupantHandle, &m_engineStartHandle,
                                &m_wheelChangeHandle, &m_latchedHandle, &m_levelHandle, &m_joltHandles[0],
                                &m_joltHandles[1]})
        handle->Stop();
}

void VehicleSoundSet::Compute(const VehicleSoundParams& params, const SurfaceSoundTables& tables)
{
    if (m_vehicle == nullptr)
        return;
    const VehicleDefinition* const definition = m_vehicle->GetDefinition();
    const VehicleSoundParamBlock block =
        definition != nullptr ? params.Find(definition->GetModelId()) : VehicleSoundParamBlock{};
    // A status that is not fresh leaves the last one in place.
    m_vehicle->FillStatus(m_status);
    const VehicleSoundState state = VehicleSoundState::FromStatus(m_status, m_previous);
    if (!block.IsSet() || state.m_silent != 0)
    {
        Release();
        return;
    }
    ComputeState(state, block, tables);
}

// Works on a copy, because the forced special level and ComputeSpecial change the state, and the
// changed one becomes m_previous.
void VehicleSoundSet::ComputeState(const VehicleSoundState& given, const VehicleSoundParamBlock& block,
                                   const SurfaceSoundTables& tables)
{
    VehicleSoundState state = given;
    m_block = block;
    // Set before Bind and the other steps, which start voices and place cues from these members.
    m_position = state.m_position;
    m_velocity = state.m_velocity;
    if (state.m_specialForcedFull != 0)
        state.m_specialLevel = 1.0f;
    if (!m_bound)
        Bind(state, tables);
    ComputeEngine(state);
    ComputeSkid(state, tables);
    ComputeRolling(state, tables);
    ComputeJolts(state);
    ComputeLiftOff(state);
    ComputeSpecial(state);
    ComputeEvents(state);
    ComputeSecondSpecial(state);
    if (IsOccupantEvent(state.m_eventCode))
        PlayCue(m_occupantHandle, m_block.GetCue(VehicleSoundParamBlock::EOffset_OccupantCue0), 1.0f);
    m_previous = state;
}

void VehicleSoundSet::Apply()
{
    for (int layer = 0; layer < kLayers; ++layer)
    {
        m_layersA[layer].Apply();
        m_layersB[layer].Apply();
    }
    for (VehicleVoice* voice : {&m_extra, &m_special, &m_voiceP, &m_voiceQ, &m_secondSpecial, &m_companion, &m_skid,
                                &m_rolling})
        voice->Apply();
}

// Returns how many sounds the block lists before the first negative one, at most kLayers. A layer
// whose voice cannot be acquired is still counted, so layer index and curve stay matched.
int VehicleSoundSet::StartLayers(VehicleVoice (&voices)[kLayers], EOffset set)
{
    const int16_t bank = m_block.GetLayerBank(set);
    if (bank < 0)
        return 0;
    int count = 0;
    for (; count < kLayers; ++count)
    {
        const int8_t sound = m_block.GetLayerSound(set, count);
        if (sound < 0)
            break;
        if (voices[count].Acquire(bank, sound))
            voices[count].Start(0.0f, 0.0f, &m_position, &m_velocity);
    }
    return count;
}

void VehicleSoundSet::StartVoice(VehicleVoice& voice, const VehicleSoundCue& cue, float pitch, float volume)
{
    if (voice.Acquire(cue.m_bank, cue.m_sound))
        voice.Start(pitch, volume, &m_position, &m_velocity);
}

void VehicleSoundSet::Bind(const VehicleSoundState& state, const SurfaceSoundTables& tables)
{
    // Makes the first pass see no change, so a vehicle taken over with its engine running does not
    // play the start cue.
    m_previous = state;
    // While the special sound is decaying, the engine, extra and tyre voices are not started. The
    // layer counts stay at 0 from Release, so ComputeEngine's loops do nothing.
    if (state.m_specialDecaying == 0)
    {
        m_countA = StartLayers(m_layersA, VehicleSoundParamBlock::EOffset_SetA);
        m_countB = StartLayers(m_layersB, VehicleSoundParamBlock::EOffset_SetB);
        StartVoice(m_extra, m_block.GetCue(VehicleSoundParamBlock::EOffset_Extra), 0.0f, 0.0f);
        // Sound 0 only opens the voice in the table's bank; ComputeSkid and ComputeRolling later
        // request the sound the surface needs.
        StartVoice(m_skid, VehicleSoundCue{int16_t(tables.TableABank()), 0, 0}, 0.0f, 0.0f);
        StartVoice(m_rolling, VehicleSoundCue{int16_t(tables.TableBBank()), 0, 0}, 0.0f, 0.0f);
    }
    // The pitch of 1 given here lasts, as ComputeEvents hands each voice its own pitch back and
    // changes only the volume.
    StartVoice(m_voiceP, m_block.GetCue(VehicleSoundParamBlock::EOffset_VoiceP), 1.0f, 0.0f);
    const VehicleSoundCue q = m_block.GetCue(VehicleSoundParamBlock::EOffset_VoiceQ);
    StartVoice(m_voiceQ, q, 1.0f, q.Volume() * state.m_voiceQ);
    m_bound = true;
}

void VehicleSoundSet::PlayCue(SoundHandle& handle, const VehicleSoundCue& cue, float volumeScale)
{
    if (cue.IsSet())
        handle.PlayAt(cue.m_bank, cue.m_sound, 1.0f, cue.Volume() * volumeScale, m_position);
}

// A layer's volume is its curve value times the load share times the set's volume. With reference
// speed 3000 and corners 1000, 2000, 4000 and 5000, an engine speed of 4500 gives pitch 1.5 and
// curve value 0.5; at load 0.25 and a set A volume of 0.8 the result is 0.5 * 0.5 * 0.8 = 0.2.
void VehicleSoundSet::ComputeEngine(const VehicleSoundState& state)
{
    float a = 0.0f;
    float b = 1.0f;
    float e = 0.0f;
    if (state.m_engineRunning != 0)
    {
        if (m_previous.m_engineRunning == 0)
            PlayCue(m_engineStartHandle, m_block.GetCue(VehicleSoundParamBlock::EOffset_EngineStart), 1.0f);
        // The square roots make an equal-power crossfade, since a * a + b * b stays 1; load 0.25
        // gives 0.5 and about 0.87. The clamp keeps negative values out of both roots.
        const float load = std::clamp(state.m_load, 0.0f, 1.0f);
        a = std::sqrt(load);
        b = std::sqrt(1.0f - load);
        e = state.m_engineSpeed;
    }
    const float volumeA = m_block.GetLayerVolume(VehicleSoundParamBlock::EOffset_SetA);
    const float volumeB = m_block.GetLayerVolume(VehicleSoundParamBlock::EOffset_SetB);
    for (int layer = 0; layer < m_countA; ++layer)
    {
        const VehicleSoundCurve curve = m_block.GetLayerCurve(VehicleSoundParamBlock::EOffset_SetA, layer);
        m_layersA[layer].Set(curve.Pitch(e), curve.Value(e) * a * volumeA);
    }
    for (int layer = 0; layer < m_countB; ++layer)
    {
        const VehicleSoundCurve curve = m_block.GetLayerCurve(VehicleSoundParamBlock::EOffset_SetB, layer);
        m_layersB[layer].Set(curve.Pitch(e), curve.Value(e) * b * volumeB);
    }
    if (!m_extra.IsHeld())
        return;
    if (state.m_extraOn == 0)
    {
        // Muted with its pitch kept rather than stopped, because only Bind starts this voice.
        m_extra.Set(m_extra.GetPitch(), 0.0f);
        return;
    }
    const VehicleSoundCurve curve = m_block.GetExtraCurve();
    const float pitch = m_block.ExtraHasFixedPitch() ? 1.0f : curve.Pitch(e) * m_block.GetExtraPitchScale();
    m_extra.Set(pitch, curve.Value(e) * m_block.GetCue(VehicleSoundParamBlock::EOffset_Extra).Volume());
}

// Only wheels 3 and 1 are looked at, and wheel 1 wins a tie in priority. A skid of 0.6 on an entry
// of volume 0.5 gives 0.4 * 1.25 * 0.5 = 0.25.
void VehicleSoundSet::ComputeSkid(const VehicleSoundState& state, const SurfaceSoundTables& tables)
{
    SurfaceSoundChoice best;
    if (state.m_skid > kSkidStart)
    {
        const uint32_t tyres = m_block.GetTyreTypeMask();
        best = SkidOf(tables, tyres, state, 3);
        const SurfaceSoundChoice front = SkidOf(tables, tyres, state, 1);
        if (Beats(front, best, true))
            best = front;
    }
    if (!best.HasSound())
    {
        m_skid.Set(0.0f, 0.0f);
        return;
    }
    m_skid.Request(best.m_sound);
    m_skid.Set(best.m_pitch, (state.m_skid - kSkidStart) * kSkidScale * best.m_volume);
}

void VehicleSoundSet::ComputeRolling(const VehicleSoundState& state, const SurfaceSoundTables& tables)
{
    const float speed = std::fabs(state.m_rollingSpeed);
    SurfaceSoundChoice best;
    int bestWheel = -1;
    if (speed > kRollStart)
        for (const int wheel : {2, 0, 3, 1})
        {
            // A tie does not replace the best, so among equal priorities the first wheel in the
            // order 2, 0, 3, 1 keeps it.
            const SurfaceSoundChoice choice = RollOf(tables, state, wheel);
            if (Beats(choice, best, false))
            {
                best = choice;
                bestWheel = wheel;
            }
        }
    if (!best.HasSound())
    {
        m_rolling.Set(0.0f, 0.0f);
        return;
    }
    const float over = speed - kRollStart;
    // The alternative case reaches full volume at speed 12.5, the other at 62.5; at speed 8.5 the
    // rise is 0.6 or 0.1. The wheel index is valid here, as it is set together with best.
    const float rise = state.m_alternative[bestWheel] != 0 ? std::min(1.0f, over * 0.1f) : std::min(1.0f, over / 60.0f);
    m_rolling.Request(best.m_sound);
    m_rolling.Set(best.m_pitch, best.m_volume * rise);
}

void VehicleSoundSet::ComputeJolts(const VehicleSoundState& state)
{
    const int16_t bank = m_block.GetJoltBank();
    constexpr int kSideWheels[2][2] = {{0, 2}, {1, 3}};
    for (int side = 0; side < 2; ++side)
    {
        const int first = kSideWheels[side][0];
        const int second = kSideWheels[side][1];
        // A jolt is the growth since the last pass, not the level itself, and the larger of the
        // side's two wheels counts.
        const float rise = std::max(state.m_jolts[first] - m_previous.m_jolts[first],
                                    state.m_jolts[second] - m_previous.m_jolts[second]);
        int level = -1;
        // Tried from the top so that the highest level reached wins: with thresholds 0.2, 0.5 and
        // 0.9, a rise of 0.6 gives level 1.
        for (int candidate = 2; candidate >= 0 && level < 0; --candidate)
            if (rise >= m_block.GetJoltThreshold(candidate))
                level = candidate;
        // A sound still playing on this side holds back further jolts there, even stronger ones.
        if (level < 0 || bank < 0 || m_joltHandles[side].IsPlaying())
            continue;
        const int8_t sound = m_block.GetJoltSound(level);
        if (sound >= 0)
            m_joltHandles[side].PlayAt(bank, sound, 1.0f, m_block.GetJoltVolume(), m_position);
    }
}

void VehicleSoundSet::ComputeLiftOff(const VehicleSoundState& state)
{
    // Counts passes. A fall through 0.1 during the cooldown is dropped, not delayed, because
    // m_previous moves on meanwhile.
    if (m_liftOffCooldown > 0)
    {
        --m_liftOffCooldown;
        return;
    }
    if (state.m_liftOff < kLiftOffLevel && m_previous.m_liftOff >= kLiftOffLevel)
    {
        PlayCue(m_liftOffHandle, m_block.GetCue(VehicleSoundParamBlock::EOffset_LiftOff), 1.0f);
        m_liftOffCooldown = kLiftOffCooldown;
    }
}

void VehicleSoundSet::ComputeSpecial(VehicleSoundState& state)
{
    if (state.m_specialDecaying != 0)
    {
        // The countdown starts from the pitch at the moment decay begins and replaces it from then
        // on: 1.0 becomes 0.99 in the same pass and runs out after about 100 passes. A set bound
        // while already decaying has a countdown of 0 and plays no special sound.
        if (m_previous.m_specialDecaying == 0)
            m_specialCountdown = state.m_specialPitch;
        if (m_specialCountdown > kAudible)
        {
            m_specialCountdown -= kSpecialFall;
            state.m_specialPitch = m_specialCountdown;
        }
        else
        {
            state.m_specialLevel = 0.0f;
            m_special.Stop();
        }
    }
    const float level = state.m_specialLevel;
    // Written so that a level that is not a number also stops the voice.
    if (!(level > kAudible))
    {
        m_special.Stop();
        return;
    }
    const uint32_t model = m_block.GetModelId();
    // Compares the whole model id, not the low 12 bits used for lookup. These models take pitch
    // and level straight from the state on each pass and ignore the block's own cue.
    if (std::find(std::begin(kSirenModels), std::end(kSirenModels), model) != std::end(kSirenModels))
    {
        if (!m_special.IsHeld())
            StartVoice(m_special, VehicleSoundCue{kSirenBank, 0, 100}, state.m_specialPitch, level);
        else
            m_special.Set(state.m_specialPitch, level);
        return;
    }
    const VehicleSoundCue cue = m_block.GetCue(VehicleSoundParamBlock::EOffset_Special);
    // Unless the block follows the level, a running voice keeps the pitch and volume it started
    // with.
    if (!m_special.IsHeld())
        StartVoice(m_special, cue, state.m_specialPitch, cue.Volume() * level);
    else if (m_block.SpecialFollowsLevel())
        m_special.Set(state.m_specialPitch, cue.Volume() * level);
}

void VehicleSoundSet::ComputeEvents(const VehicleSoundState& state)
{
    for (int wheel = 0; wheel < VehicleSoundState::kWheels; ++wheel)
        if (state.m_alternative[wheel] != m_previous.m_alternative[wheel])
            PlayCue(m_wheelChangeHandle, m_block.GetCue(VehicleSoundParamBlock::EOffset_WheelChange), 1.0f);
    // Each latch acts only on the pass in which it turns on; when both do at once, A's cue is
    // chosen.
    const bool newA = state.m_latchedA != 0 && m_previous.m_latchedA == 0;
    const bool newB = state.m_latchedB != 0 && m_previous.m_latchedB == 0;
    if (newA || newB)
    {
        m_latchedHandle.Stop();
        PlayCue(m_latchedHandle,
                m_block.GetCue(newA ? VehicleSoundParamBlock::EOffset_LatchedA : VehicleSoundParamBlock::EOffset_LatchedB),
                1.0f);
    }
    const float p = m_block.GetCue(VehicleSoundParamBlock::EOffset_VoiceP).Volume();
    // The lower half of the range is silent: 0.5 gives 0, 0.75 gives half the cue's volume and 1
    // gives all of it.
    m_voiceP.Set(m_voiceP.GetPitch(), state.m_voiceP > 0.5f ? p * 2.0f * (state.m_voiceP - 0.5f) : 0.0f);
    const float q = m_block.GetCue(VehicleSoundParamBlock::EOffset_VoiceQ).Volume();
    m_voiceQ.Set(m_voiceQ.GetPitch(), q * state.m_voiceQ);
    // Plays again once the last one has ended while the level stays above 0.01; each play is
    // scaled by the level at its start.
    if (state.m_levelCue > 0.01f && !m_levelHandle.IsPlaying())
        PlayCue(m_levelHandle, m_block.GetCue(VehicleSoundParamBlock::EOffset_LevelCue), state.m_levelCue);
}

// Runs in stages over successive passes: turning on starts the main voice, the next pass starts
// the companion silently and resets its ramp, and later ones raise the companion along that ramp.
// Turning off stops both.
void VehicleSoundSet::ComputeSecondSpecial(const VehicleSoundState& state)
{
    const VehicleSoundCue cue = m_block.GetCue(VehicleSoundParamBlock::EOffset_SecondSpecial);
    if (state.m_secondSpecial == 0)
    {
        if (m_previous.m_secondSpecial != 0)
        {
            m_secondSpecial.Stop();
            m_companion.Stop();
        }
        return;
    }
    if (m_previous.m_secondSpecial == 0)
    {
        StartVoice(m_secondSpecial, cue, 1.0f, cue.Volume());
        return;
    }
    if (!m_companion.IsHeld())
    {
        StartVoice(m_companion, VehicleSoundCue{kCompanionBank, kCompanionSound, 0}, 1.0f, 0.0f);
        m_companionRamp.m_current = 0.0f;
        m_companionRamp.SetTarget(1.0f);
        return;
    }
    m_companion.Set(1.0f, cue.Volume() * m_companionRamp.Update());
}

// Between Assign and the first ComputeState the block is unset and nothing plays; afterwards the
// cue is placed at the last pass's position.
void VehicleSoundSet::PlayPairedCue(int which)
{
    const int8_t sound = m_block.GetPairedSound(which);
    if (m_vehicle != nullptr && m_block.IsSet() && m_block.GetPairedBank() >= 0 && sound >= 0)
        m_pairedHandle.PlayAt(m_block.GetPairedBank(), sound, 1.0f, m_block.GetPairedVolume(), m_position);
}

void VehicleSoundSet::PlayOccupantCue(int which)
{
    if (m_vehicle != nullptr && m_block.IsSet())
        PlayCue(m_occupantHandle,
                m_block.GetCue(which == 1 ? VehicleSoundParamBlock::EOffset_OccupantCue1
                                          : VehicleSoundParamBlock::EOffset_OccupantCue0),
                1.0f);
}
