/*
 * Runs two entities off the player character's position: a sound that fades with distance and a
 * trigger that fires once on a button press. Update fetches the character and hands its data to
 * HearPlayerAt or Check, which hold the logic. The emitter joins the mission's update list while
 * active, the trigger from Create until it fires or is destroyed.
 */
#include "missions/entities/PlayerProximityInstances.h"

#include "control/input/InputActionDomain.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "sound/SoundVoice.h"

#include <cmath>
#include <cstring>

AudioEmitterInstance::~AudioEmitterInstance()
{
    Deactivate();
}

EntityInstance* AudioEmitterInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                             uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_position = ReadPlacement(block).m_rows[3];
    m_position.w = 1.0f;
    uint8_t clip[8] = {};
    if (block.BindAudioClip("Audio", clip))
    {
        // The clip value is eight bytes: the bank in the first four, the sound in the last four.
        std::memcpy(&m_bank, clip, 4);
        std::memcpy(&m_sound, clip + 4, 4);
    }
    block.BindScalar("Full Volume Radius", m_fullVolumeRadius);
    block.BindScalar("Fade Out Radius", m_fadeOutRadius);
    block.BindFlags("Flags", m_flags);
    // Tested last, so that the first update finds the position and radii filled in.
    if ((m_flags & 1u) != 0)
        Activate();
    return this;
}

bool AudioEmitterInstance::Activate()
{
    if (!m_active)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->AddUpdate(this);
    }
    m_active = true;
    return true;
}

void AudioEmitterInstance::Deactivate()
{
    // Done before the active test, so a voice started by calling HearPlayerAt directly is stopped
    // on an inactive emitter too.
    m_voice.Stop();
    m_inside = false;
    m_volume = 0.0f;
    if (!m_active)
        return;
    m_active = false;
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        lists->RemoveUpdate(this);
}

// Height is ignored. The fade radius counts from the edge of the full volume radius: with radii of
// 5 and 10, a player 9 away has d = 4 and volume 0.6, and silence begins at 15. The division is
// reached only when d lies between zero and the fade radius, so a zero radius is not divided by.
void AudioEmitterInstance::HearPlayerAt(const Vector4& point)
{
    const float d = std::hypot(point.x - m_position.x, point.z - m_position.z) - m_fullVolumeRadius;
    if (d < m_fadeOutRadius)
    {
        // Starts on entry alone: a clip that ends while the player stays inside is not started
        // again until they leave and return.
        if (!m_inside && !m_voice.IsPlaying())
            m_voice.PlayAt(m_bank, m_sound, 1.0f, 1.0f, m_position);
        m_volume = d <= 0.0f ? 1.0f : 1.0f - d / m_fadeOutRadius;
        if (Voice* const voice = m_voice.GetVoice())
            voice->SetParameter(m_volume);
        m_inside = true;
        return;
    }
    if (m_inside)
        m_voice.Stop();
    m_volume = 0.0f;
    m_inside = false;
}

void AudioEmitterInstance::Update()
{
    if (CharacterInterface* const player = FindPlayerCharacter())
    {
        Vector4 at;
        player->GetPosition(at);
        HearPlayerAt(at);
    }
}

WalkInTriggerInstance::WalkInTriggerInstance()
    : m_button(EInputAction_ActionButton, GetService<SimulationActionFlags>(EService_SimulationActionFlags))
{
}

WalkInTriggerInstance::~WalkInTriggerInstance()
{
    Leave();
}

EntityInstance* WalkInTriggerInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                              uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    // A repeated Create neither lists the trigger twice nor brings back one that has fired.
    if (!m_listed && !m_triggered)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            m_listed = lists->AddUpdate(this);
    }
    return this;
}

void WalkInTriggerInstance::Leave()
{
    if (!m_listed)
        return;
    m_listed = false;
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        lists->RemoveUpdate(this);
}

void WalkInTriggerInstance::Check(const Vector4& point, const Vector4& forward, bool buttonDown)
{
    if (m_triggered)
        return;
    // A press is the change from up to down, noted before the distance test: a button held while
    // walking into reach does not fire.
    const bool pressed = buttonDown && !m_wasDown;
    m_wasDown = buttonDown;
    if (!pressed)
        return;
    const Vector4& at = m_matrix.m_rows[3];
    const float dx = at.x - point.x;
    const float dz = at.z - point.z;
    const float distance = std::hypot(dx, dz);
    // Also keeps a zero distance out of the division below.
    if (!(distance < kReach) || distance <= 0.0f)
        return;
    // The player faces the point, and the point's forward faces the player.
    const float facing = (forward.x * dx + forward.z * dz) / (distance * std::hypot(forward.x, forward.z));
    const Vector4& pointForward = m_matrix.m_rows[2];
    const bool pointFaces = pointForward.x * -dx + pointForward.z * -dz > 0.0f;
    // With the player at the origin facing +z and the point at x = 3, z = 4, the distance is 5 and
    // facing is 4 / 5 = 0.8. The negated test also turns away the NaN that a forward without
    // horizontal length gives.
    if (!(facing > kFacingCosine) || !pointFaces)
        return;
    m_triggered = true;
    Leave();
}

void WalkInTriggerInstance::Update()
{
    CharacterInterface* const player = FindPlayerCharacter();
    if (player == nullptr)
        return;
    Vector4 at;
    player->GetPosition(at);
    Check(at, player->GetForward(), m_button.IsActive());
}

static const StaticRegistration s_registration{[] {
    RegisterEntityClass<AudioEmitterInstance, EEntityPool_Small>();
    RegisterEntityClass<WalkInTriggerInstance, EEntityPool_Small>();
}};
