#pragma once

#include "core/maths/RateLimitedValue.h"
#include "sound/SoundHandle.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"
#include "sound/vehicle/VehicleSoundState.h"
#include "sound/vehicle/VehicleVoice.h"
#include "vehicles/bodies/VehicleStatus.h"

#include <cstdint>

class SurfaceSoundTables;
class VehicleBody;
class VehicleSoundParams;

/// The full sound of one nearby vehicle: engine layers crossfaded by load, the extra layer, tyre
/// skid and rolling, the special voices and the one-shot cues, all from the vehicle's sound state.
class VehicleSoundSet
{
public:
    static constexpr int kLayers = VehicleSoundParamBlock::kLayerCount;
    static constexpr int kKeepAlive = 16;
    static constexpr int kLiftOffCooldown = 50;

    VehicleSoundSet() = default;
    VehicleSoundSet(const VehicleSoundSet&) = delete;
    VehicleSoundSet& operator=(const VehicleSoundSet&) = delete;

    /// Takes the vehicle (not yet bound); false, leaving the set free, when it reports silence.
    bool Assign(VehicleBody& vehicle);
    /// Stops every sound and frees the set.
    void Release();
    /// One compute pass; releases the set when the vehicle goes silent or has no parameters.
    void Compute(const VehicleSoundParams& params, const SurfaceSoundTables& tables);
    /// Sends the voices what the last compute decided.
    void Apply();

    /// Whole passes, for the tests and the engine's look-up: the state from the vehicle.
    void ComputeState(const VehicleSoundState& state, const VehicleSoundParamBlock& block,
                      const SurfaceSoundTables& tables);

    bool IsFree() const { return m_vehicle == nullptr; }
    bool IsBound() const { return m_bound; }
    VehicleBody* GetVehicle() const { return m_vehicle; }
    int GetKeepAlive() const { return m_keepAlive; }
    void SetKeepAlive(int keepAlive) { m_keepAlive = keepAlive; }
    int CountDown() { return --m_keepAlive; }

    const VehicleVoice& GetLayerA(int layer) const { return m_layersA[layer]; }
    const VehicleVoice& GetLayerB(int layer) const { return m_layersB[layer]; }
    int GetLayerCountA() const { return m_countA; }
    int GetLayerCountB() const { return m_countB; }
    const VehicleVoice& GetExtra() const { return m_extra; }
    const VehicleVoice& GetSkid() const { return m_skid; }
    const VehicleVoice& GetRolling() const { return m_rolling; }
    const SoundHandle& GetLiftOffHandle() const { return m_liftOffHandle; }
    const SoundHandle& GetJoltHandle(int side) const { return m_joltHandles[side]; }
    const Vector4& GetPosition() const { return m_position; }
    int GetLiftOffCooldown() const { return m_liftOffCooldown; }

    /// The paired and occupant cues, at the set's position.
    void PlayPairedCue(int which);
    void PlayOccupantCue(int which);

private:
    /// Starts the layers, the tyre voices and voices P and Q from the first state.
    void Bind(const VehicleSoundState& state, const SurfaceSoundTables& tables);
    int StartLayers(VehicleVoice (&voices)[kLayers], VehicleSoundParamBlock::EOffset set);
    void StartVoice(VehicleVoice& voice, const VehicleSoundCue& cue, float pitch, float volume);
    void PlayCue(SoundHandle& handle, const VehicleSoundCue& cue, float volumeScale);

    void ComputeEngine(const VehicleSoundState& state);
    void ComputeSkid(const VehicleSoundState& state, const SurfaceSoundTables& tables);
    void ComputeRolling(const VehicleSoundState& state, const SurfaceSoundTables& tables);
    void ComputeJolts(const VehicleSoundState& state);
    void ComputeLiftOff(const VehicleSoundState& state);
    void ComputeSpecial(VehicleSoundState& state);
    void ComputeSecondSpecial(const VehicleSoundState& state);
    void ComputeEvents(const VehicleSoundState& state);
    void StopAllSounds();

    VehicleBody* m_vehicle = nullptr;
    int m_keepAlive = 0;
    VehicleSoundParamBlock m_block;
    VehicleStatus m_status;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    VehicleVoice m_layersA[kLayers];
    VehicleVoice m_layersB[kLayers];
    VehicleVoice m_extra;
    VehicleVoice m_special;
    VehicleVoice m_voiceP;
    VehicleVoice m_voiceQ;
    VehicleVoice m_secondSpecial;
    VehicleVoice m_companion;
    RateLimitedValue m_companionRamp{0.0f, 0.0f, 0.02f, 1.0f, 0.0f, 1.0f};
    SoundHandle m_liftOffHandle;
    SoundHandle m_pairedHandle;
    SoundHandle m_occupantHandle;
    SoundHandle m_engineStartHandle;
    SoundHandle m_wheelChangeHandle;
    SoundHandle m_latchedHandle;
    SoundHandle m_levelHandle;
    VehicleVoice m_skid;
    VehicleVoice m_rolling;
    SoundHandle m_joltHandles[2];
    VehicleSoundState m_previous;
    float m_specialCountdown = 0.0f;
    int m_countA = 0;
    int m_countB = 0;
    int m_liftOffCooldown = 0;
    bool m_bound = false;
};
