/*
 * Gives a distant vehicle a reduced engine sound from a few looping layers and a simulated
 * gearbox. Bind starts the layers for an agent, Compute follows the agent and works out each
 * layer's pitch and volume, and Apply then passes them on. When the agent is released or no longer
 * known, Compute fades the layers out and finally stops the slot.
 */
#include "sound/vehicle/EngineSoundSlot.h"

#include "sound/vehicle/VehicleSoundNeighbours.h"
#include "vehicles/HandlingBlock.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kReverseTopSpeedValue = 187;
constexpr int32_t kThrustValue = 18;
constexpr int32_t kTopSpeedValue = 160;
constexpr float kReverseScale = 0.44444448f;
constexpr float kThrustScale = 0.003125f * 97.0f * 0.44444448f;
constexpr float kMphToMetres = 0.44701925f;
} // namespace

void EngineSoundSlot::InitialiseGearbox(EngineGearbox& gearbox, const HandlingBlock& handling, float speed)
{
    const float reverse = handling.GetFloat(kReverseTopSpeedValue) * kReverseScale;
    // The lower of two limits becomes the forward top speed: a thrust value of 200 gives about
    // 26.94 and a top speed value of 60 about 26.82, so 26.82 is used.
    const float forward = std::min(handling.GetFloat(kThrustValue) * kThrustScale,
                                   handling.GetFloat(kTopSpeedValue) * kMphToMetres);
    gearbox.Initialise(EngineGearboxSpec::FromHandling(handling), speed, reverse, forward);
    gearbox.Update(speed, 1.0f, false, false, true);
}

void EngineSoundSlot::Bind(TrafficAgent* agent, const EngineAgentMotion& motion, const VehicleSoundParamBlock& block)
{
    // Also drops the fade to 0, so a reused slot fades in afresh instead of at the last agent's
    // level.
    Stop();
    m_agent = agent;
    m_block = block;
    m_position = motion.m_position;
    m_velocity = motion.m_velocity;
    m_fade.SetTarget(1.0f);
    m_count = 0;
    // A negative bank leaves the slot without layers.
    const int16_t bank = block.GetLayerBank(VehicleSoundParamBlock::EOffset_SetA);
    for (; bank >= 0 && m_count < kLayers; ++m_count)
    {
        const int8_t sound = block.GetLayerSound(VehicleSoundParamBlock::EOffset_SetA, m_count);
        if (sound < 0)
            break;
        // The voices get the addresses of the slot's own position and velocity, which Compute
        // keeps current. A layer that fails to acquire is still counted, so layer numbers keep
        // matching the block's curves.
        if (m_layers[m_count].Acquire(bank, sound))
            m_layers[m_count].Start(0.0f, 0.0f, &m_position, &m_velocity);
    }
    if (motion.m_handling != nullptr)
        InitialiseGearbox(m_gearbox, *motion.m_handling, motion.m_speed);
    m_active = true;
}

void EngineSoundSlot::FadeOut()
{
    m_agent = nullptr;
    m_fade.SetTarget(0.0f);
}

void EngineSoundSlot::Stop()
{
    for (VehicleVoice& layer : m_layers)
        layer.Stop();
    m_fade.m_current = m_fade.m_target = 0.0f;
    m_active = false;
    m_agent = nullptr;
    m_count = 0;
}

void EngineSoundSlot::Compute(const VehicleSoundNeighbours& neighbours)
{
    EngineAgentMotion motion;
    // An agent the neighbours no longer report is treated like one released by FadeOut.
    if (m_agent != nullptr && neighbours.GetAgentMotion(m_agent, motion))
    {
        m_position = motion.m_position;
        m_velocity = motion.m_velocity;
        m_gearbox.Update(motion.m_speed, 1.0f, false, false, true);
    }
    else
    {
        m_agent = nullptr;
        m_fade.SetTarget(0.0f);
        // The fading sound drifts on by its last velocity, once per call, instead of halting in
        // the air.
        m_position = m_position.Add3(m_velocity);
        m_position.w = 1.0f;
        if (m_fade.m_current <= 0.0f)
        {
            Stop();
            return;
        }
    }
    if (!m_active)
        return;
    const float engine = m_gearbox.GetEngineSpeed();
    // The root lifts low throttle, 0.25 giving 0.5; the clamp keeps a negative value from
    // producing NaN.
    const float drive = std::sqrt(std::max(0.0f, m_gearbox.GetSmoothedThrottle()));
    const float volume = m_block.GetLayerVolume(VehicleSoundParamBlock::EOffset_SetA);
    for (int layer = 0; layer < m_count; ++layer)
    {
        const VehicleSoundCurve curve = m_block.GetLayerCurve(VehicleSoundParamBlock::EOffset_SetA, layer);
        m_layers[layer].Set(curve.Pitch(engine), curve.Value(engine) * drive * volume * m_fade.m_current);
    }
    // Advanced after use, so the first Compute after Bind is still silent.
    m_fade.Update();
}

void EngineSoundSlot::Apply()
{
    for (int layer = 0; layer < m_count; ++layer)
        m_layers[layer].Apply();
}
