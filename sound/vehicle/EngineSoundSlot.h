#pragma once

#include "core/maths/RateLimitedValue.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"
#include "sound/vehicle/VehicleVoice.h"
#include "vehicles/dynamics/EngineGearbox.h"

class TrafficAgent;
class VehicleSoundNeighbours;
struct EngineAgentMotion;
struct HandlingBlock;

/// The lighter sound of a distant traffic agent: its set-A engine layers driven by a gearbox the
/// slot runs at full throttle from the agent's speed, faded in and out.
class EngineSoundSlot
{
public:
    static constexpr int kLayers = VehicleSoundParamBlock::kLayerCount;
    static constexpr float kFadeStep = 0.25f;

    EngineSoundSlot() = default;
    EngineSoundSlot(const EngineSoundSlot&) = delete;
    EngineSoundSlot& operator=(const EngineSoundSlot&) = delete;

    /// Starts the slot on the agent with its parameter block.
    void Bind(TrafficAgent* agent, const EngineAgentMotion& motion, const VehicleSoundParamBlock& block);
    /// Lets go of the agent; the slot fades out before it goes quiet.
    void FadeOut();
    /// Forgets the agent at once.
    void Forget() { m_agent = nullptr; }
    void Compute(const VehicleSoundNeighbours& neighbours);
    void Apply();
    void Stop();

    bool IsActive() const { return m_active; }
    TrafficAgent* GetAgent() const { return m_agent; }
    float GetFade() const { return m_fade.m_current; }
    const EngineGearbox& GetGearbox() const { return m_gearbox; }
    const VehicleVoice& GetLayer(int layer) const { return m_layers[layer]; }
    int GetLayerCount() const { return m_count; }

    /// The gearbox from the agent's handling values, at the agent's speed.
    static void InitialiseGearbox(EngineGearbox& gearbox, const HandlingBlock& handling, float speed);

private:
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    TrafficAgent* m_agent = nullptr;
    VehicleSoundParamBlock m_block;
    EngineGearbox m_gearbox;
    VehicleVoice m_layers[kLayers];
    int m_count = 0;
    RateLimitedValue m_fade{0.0f, 0.0f, kFadeStep, kFadeStep, 0.0f, 1.0f};
    bool m_active = false;
};
