/*
 * Makes unseen voices speak around the player at random intervals. When the time is due, the
 * source draws a place, a category and a voice, the line is played, and the next time is set. The
 * chatter and its source draw from one generator, so changing the order of draws changes the
 * sequence a seed gives.
 */
#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/AmbientChatter.h"

#include "characters/animation/CharacterModelRoster.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "sound/game/CharacterSoundBank.h"
#include "world/GameWorld.h"

#include <cmath>

namespace
{
using PedestrianShared::NowSeconds;
constexpr uint32_t kCivilianRole = 0x800;
constexpr uint32_t kExcludedRole = 0x4;
constexpr float kShoutBelow = 0.25f;

} // namespace

void SpeechSource::Randomise()
{
    const float u = m_random->NextUnitFloat();
    const float v = m_random->NextUnitFloat();
    SetDraws(u, v);
    // Without a roster the previous voice is kept.
    if (CharacterModelRoster* roster = CharacterModelRoster::Get())
        m_characterType = roster->PickType(0, kCivilianRole, kExcludedRole, false, false);
}

void SpeechSource::SetDraws(float u, float v)
{
    m_u = u;
    m_v = v;
    Place();
    // The first draw also sets the direction, so category 3 comes only with places on the player's
    // -x side: draws of 0.1 and 0.5 put the source 85 along -x.
    m_category = m_u < kShoutBelow ? 3 : 2;
}

void SpeechSource::Place()
{
    const GameWorld* const world = GameWorld::Get();
    Vector4 player{0.0f, 0.0f, 0.0f, 1.0f};
    if (world == nullptr || !world->GetPlayerPosition(player))
    {
        m_position = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    float x = m_u - 0.5f;
    float z = m_v - 0.5f;
    const float length = std::sqrt(x * x + z * z);
    // Both draws at the middle give no direction: the source goes along +x.
    if (length > 0.0f)
    {
        x /= length;
        z /= length;
    }
    else
    {
        x = 1.0f;
        z = 0.0f;
    }
    m_position = Vector4{player.x + x * m_distance, player.y, player.z + z * m_distance, 1.0f};
}

void SpeechSource::Play() const
{
    if (auto* voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        voices->PlayPhrase(nullptr, m_characterType, m_category);
}

void AmbientChatter::Update()
{
    const float now = NowSeconds();
    if (m_disabled || now < m_nextTime)
        return;
    m_source.Randomise();
    m_source.Play();
    ++m_linesSaid;
    // A draw of 0.5 gives 7 + 7.5 = 14.5 seconds of silence.
    m_nextTime = now + m_minInterval + m_random.NextUnitFloat() * m_intervalRange;
}
