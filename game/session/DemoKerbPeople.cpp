/*
 * Puts a group of people near the start position and has them look at the player when he is close.
 * The first Update with the needed managers spawns everyone once; later calls put each person on
 * the ground when it becomes available and turn looking on or off. Release removes them and clears
 * m_spawned, so a following Update spawns them afresh.
 */
#include "game/session/DemoKerbPeople.h"

#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterTypeTable.h"
#include "game/session/DemoVehicles.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/static/GroundBsp.h"

Vector4 DemoKerbPeople::Place(size_t n)
{
    const Vector4 start = DemoVehicles::StartPosition();
    // An index outside the range uses place 0's offset instead of reading past the table.
    return Vector4{start.x + kOffsetsX[n < kCount ? n : 0], start.y, start.z + kOffsetZ, 1.0f};
}

int32_t DemoKerbPeople::PersonType()
{
    const CharacterModelRoster* const roster = CharacterModelRoster::Get();
    const bool now = roster != nullptr && roster->GetEra() == 1;
    return now ? CharacterTypeTable::kSecondNow : CharacterTypeTable::kSecondThen;
}

void DemoKerbPeople::Update()
{
    if (m_spawned)
    {
        StandOnGround();
        LookAtPlayer();
        return;
    }
    CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr || CharacterModelRoster::Get() == nullptr)
        return;
    // Set before the loop, so a person who could not be made stays null and is not tried again.
    m_spawned = true;
    for (size_t n = 0; n < kCount; ++n)
    {
        CharacterFootSpawn spawn;
        spawn.m_position = Place(n);
        spawn.m_heading = kHeading;
        spawn.m_characterType = PersonType();
        spawn.m_list = kList;
        spawn.m_health = 1.0f;
        m_people[n] = characters->SpawnCharacterAt(spawn);
        m_grounded[n] = false;
    }
    StandOnGround();
}

void DemoKerbPeople::LookAtPlayer()
{
    const CharacterManager* const characters = CharacterManager::Get();
    const CharacterManager::List* const players =
        characters != nullptr ? &characters->GetList(Character::kPlayerList) : nullptr;
    Character* const player = players != nullptr && players->m_count > 0 ? players->m_characters[0] : nullptr;
    Vector4 playerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    if (player != nullptr)
        player->GetPosition(playerPosition);
    for (Character* person : m_people)
    {
        if (person == nullptr)
            continue;
        Vector4 position;
        person->GetPosition(position);
        const bool near = player != nullptr && playerPosition.Subtract(position).Length3() <= kLookReach;
        const TargetRef* const looking = person->GetLookTarget();
        const bool lookingAtPlayer =
            looking != nullptr && looking->IsSet() && looking->GetObject() == static_cast<CharacterInterface*>(player);
        // Acts only on a change: a person already looking at the player is not told again, while
        // one looking elsewhere is redirected when the player is near.
        if (near && !lookingAtPlayer)
        {
            TargetRef target;
            target.SetObject(player);
            person->LookAt(&target, 0.0f);
        }
        else if (!near && lookingAtPlayer)
        {
            person->StopLooking(false);
        }
    }
}

void DemoKerbPeople::StandOnGround()
{
    GroundBsp* const ground = GroundBsp::GetMade();
    if (ground == nullptr)
        return;
    for (size_t n = 0; n < kCount; ++n)
    {
        // Done once for each person: m_grounded is set only after a height was found, so those
        // without ground yet are asked again on the next Update.
        if (m_people[n] == nullptr || m_grounded[n])
            continue;
        Matrix44 matrix;
        m_people[n]->GetMatrix(matrix);
        const float height = ground->QueryGround(matrix.m_rows[3]).m_groundHeight;
        if (height <= GroundBsp::kNoGround)
            continue;
        // Only the height changes; place and facing are kept.
        matrix.m_rows[3].y = height;
        m_people[n]->SetMatrix(matrix);
        m_grounded[n] = true;
    }
}

void DemoKerbPeople::Release()
{
    if (CharacterManager* characters = CharacterManager::Get())
        for (Character*& person : m_people)
            if (person != nullptr)
                characters->RemoveCharacter(person);
    // Pointers are cleared even without a manager, so the other loops skip them.
    for (Character*& person : m_people)
        person = nullptr;
    m_spawned = false;
}
