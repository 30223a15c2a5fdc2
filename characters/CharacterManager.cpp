/*
 * Owns the game's characters and records who sits in which vehicle. Initialise fills a pool; a
 * spawn takes a character from it, sets it up and appends it to a list, and RemoveCharacter
 * returns it to the pool. A separate tracking table counts characters by kind and ages dead bodies
 * until they fade. Update steps two of the lists, while Draw goes through all of them. The
 * occupant map is a sorted array apart from the lists, kept through SetVehicleOccupant and
 * RemoveOccupant.
 */
#include "characters/CharacterManager.h"

#include "characters/Character.h"
#include "characters/animation/CharacterModelRoster.h"
#include "characters/animation/CharacterModelState.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/game/CharacterSoundBank.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kTrafficOccupantList = 3;
constexpr int32_t kTrafficTrackedKind = 2;
constexpr int32_t kUpdatedLists[] = {0, 5};
constexpr float kFacingReach = 10.0f;

CharacterModelRoster* Roster()
{
    return CharacterModelRoster::Get();
}
} // namespace

CharacterManager::CharacterManager() = default;

CharacterManager::~CharacterManager()
{
    m_vehicleCount = 0;
    for (TrackedNode& node : m_tracked)
        node = TrackedNode{};
    CharacterModelRoster* const roster = Roster();
    auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank);
    for (List& list : m_lists)
    {
        for (int32_t i = 0; i < list.m_count; ++i)
        {
            Character* const character = list.m_characters[i];
            // Undoes the AddUse of TakeFromPool; characters in the pool hold no use.
            if (roster != nullptr)
                roster->RemoveUse(character->GetCharacterType());
            if (voices != nullptr)
                voices->StopVoicesOf(character);
            character->Release(true);
            DeleteObject(static_cast<CharacterInterface*>(character));
        }
        list.m_count = 0;
    }
    for (int32_t i = 0; i < m_poolCount; ++i)
        DeleteObject(static_cast<CharacterInterface*>(m_pool[i]));
    m_poolCount = 0;
    // The current cache may be a different one; only this manager's own is taken out before it is
    // deleted, or the current pointer would dangle.
    if (CharacterPoseDrawCache::GetCurrent() == m_drawCache)
        CharacterPoseDrawCache::SetCurrent(nullptr);
    delete m_drawCache;
}

// Null while the service is absent or is some other implementation of the interface.
CharacterManager* CharacterManager::Get()
{
    return dynamic_cast<CharacterManager*>(GetService<CharacterManagerService>(EWorldService_CharacterManager));
}

void CharacterManager::Initialise()
{
    for (int32_t& count : m_trackedCounts)
        count = 0;
    // Characters in the lists count too, so a repeated call tops the total up to kCharacterCount
    // instead of making a second set.
    while (m_poolCount + [this] {
        int32_t listed = 0;
        for (const List& list : m_lists)
            listed += list.m_count;
        return listed;
    }() < kCharacterCount)
    {
        auto* const made = CreateObjectOfType<CharacterInterface>(EObjectType_Character);
        auto* const character = dynamic_cast<Character*>(made);
        if (character == nullptr)
        {
            DeleteObject(made);
            break;
        }
        m_pool[m_poolCount++] = character;
    }
    m_housekeepingCountdown = kHousekeepingSteps;
    m_vehicleCount = 0;
    if (m_drawCache == nullptr)
        m_drawCache = new CharacterPoseDrawCache;
}

Character* CharacterManager::TakeFromPool(int32_t type, int32_t list)
{
    // All refusals come before the first change, so a failed spawn leaves pool and use counts as
    // they were.
    if (list < 0 || list >= kLists || m_lists[list].m_count >= kListCapacity || m_poolCount == 0)
        return nullptr;
    CharacterModelRoster* const roster = Roster();
    // A type without a row (a mission's id beyond the table) is refused.
    if (roster == nullptr || roster->GetTypeRecord(type) == nullptr)
        return nullptr;
    // Taken from the end: the character returned last is used again first.
    Character* const character = m_pool[--m_poolCount];
    m_pool[m_poolCount] = nullptr;
    roster->AddUse(type);
    return character;
}

// Does not check the room itself: TakeFromPool has tested the same list's capacity before the
// spawn.
void CharacterManager::AppendToList(Character* character, int32_t list)
{
    character->SetValuePair(0);
    List& target = m_lists[list];
    target.m_characters[target.m_count++] = character;
}

Character* CharacterManager::SpawnCharacter(const CharacterSeatSpawn& spawn)
{
    Character* const character = TakeFromPool(spawn.m_characterType, spawn.m_list);
    if (character == nullptr)
        return nullptr;
    character->SpawnInVehicle(spawn);
    if (spawn.m_list == kTrafficOccupantList)
        Track(character, kTrafficTrackedKind);
    AppendToList(character, spawn.m_list);
    return character;
}

Character* CharacterManager::SpawnCharacterAt(const CharacterFootSpawn& spawn)
{
    Character* const character = TakeFromPool(spawn.m_characterType, spawn.m_list);
    if (character == nullptr)
        return nullptr;
    character->SpawnAt(spawn);
    AppendToList(character, spawn.m_list);
    return character;
}

Character* CharacterManager::SpawnCharacterFacing(int32_t type, const Vector4& position, float heading, int32_t list,
                                                  int32_t trackedKind)
{
    // Level with the position and kFacingReach away: from the origin, heading 0 aims at x 10 and a
    // quarter turn (pi / 2) at z -10.
    const Vector4 ahead{position.x + kFacingReach * std::cos(heading), position.y,
                        position.z - kFacingReach * std::sin(heading), 1.0f};
    CharacterFootSpawn spawn;
    spawn.m_position = position;
    spawn.m_heading = heading;
    spawn.m_characterType = type;
    spawn.m_list = list;
    // Points at a local, so the aim point is valid only until this method returns.
    spawn.m_aimPoint = &ahead;
    Character* const character = SpawnCharacterAt(spawn);
    // A kind outside the range is ignored by Track, which leaves the character spawned but
    // untracked.
    if (character != nullptr)
        Track(character, trackedKind);
    return character;
}

void CharacterManager::RemoveCharacter(CharacterInterface* character)
{
    if (character == nullptr)
        return;
    for (List& list : m_lists)
    {
        for (int32_t i = 0; i < list.m_count; ++i)
        {
            Character* const listed = list.m_characters[i];
            if (listed != character)
                continue;
            // Has to happen before the character can be reused, or its next life would inherit the
            // old kind and passes.
            Untrack(listed);
            // The police hold their offenders by address: a character that goes is none any more.
            if (auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse))
                police->RemoveOffender(listed);
            // A character that goes says nothing more, not even a phrase still being read.
            if (auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
                voices->StopVoicesOf(listed);
            if (m_poolCount < kCharacterCount)
                m_pool[m_poolCount++] = listed;
            if (CharacterModelRoster* roster = Roster())
                roster->RemoveUse(listed->GetCharacterType());
            listed->Release(true);
            // Closes the gap and keeps the order: of four characters, removing index 1 moves 2 and
            // 3 down and clears slot 3.
            for (int32_t j = i + 1; j < list.m_count; ++j)
                list.m_characters[j - 1] = list.m_characters[j];
            list.m_characters[--list.m_count] = nullptr;
            return;
        }
    }
}

void CharacterManager::Track(Character* character, int32_t kind)
{
    if (kind < 0 || kind >= kTrackedKinds)
        return;
    // The first free node is taken; with none left the character stays untracked and the count
    // unchanged. The limit of a kind is not checked here.
    for (TrackedNode& node : m_tracked)
    {
        if (node.m_used)
            continue;
        node = TrackedNode{character, kind, 0, true};
        ++m_trackedCounts[kind];
        return;
    }
}

void CharacterManager::Untrack(Character* character)
{
    // Goes through the whole table, as Track does not keep a character from being entered twice.
    for (TrackedNode& node : m_tracked)
    {
        if (!node.m_used || node.m_character != character)
            continue;
        --m_trackedCounts[node.m_kind];
        node = TrackedNode{};
    }
}

int32_t CharacterManager::GetTrackedCount(int32_t kind) const
{
    return kind >= 0 && kind < kTrackedKinds ? m_trackedCounts[kind] : 0;
}

// An unknown kind has room for none, matching its count of 0.
int32_t CharacterManager::GetTrackedLimit(int32_t kind) const
{
    return kind >= 0 && kind < kTrackedKinds ? kTrackedLimits[kind] : 0;
}

int32_t CharacterManager::PickSpawnCharacterType(uint32_t seed, uint32_t required, uint32_t excluded, bool strict,
                                                 bool equal)
{
    CharacterModelRoster* const roster = Roster();
    return roster != nullptr ? roster->PickType(seed, required, excluded, strict, equal) : 0;
}

int32_t CharacterManager::GetOwnClipGroup(int32_t type) const
{
    const CharacterModelRoster* const roster = Roster();
    return roster != nullptr ? roster->GetOwnClipGroup(type) : -1;
}

int32_t CharacterManager::GetBaseClipGroup(int32_t type) const
{
    const CharacterModelRoster* const roster = Roster();
    return roster != nullptr ? roster->GetBaseClipGroup(type) : -1;
}

uint16_t CharacterManager::GetExtraValue(int32_t type) const
{
    const CharacterModelRoster* const roster = Roster();
    return roster != nullptr ? roster->GetExtraValue(type) : 0;
}

void CharacterManager::Housekeeping()
{
    for (TrackedNode& node : m_tracked)
    {
        if (!node.m_used || node.m_character == nullptr)
            continue;
        if (!node.m_character->IsDead() || node.m_character->GetState() != ECharacterState_OnFoot)
            continue;
        // Equality rather than a lower bound starts the fade once: later passes go on counting
        // without starting it again. A body that leaves the on-foot state keeps its passes but
        // gains none.
        if (++node.m_passes == kBodyFadePasses)
            node.m_character->StartFadeOut();
    }
}

void CharacterManager::Update()
{
    // Counted on each call, also in the phases that step no character.
    if (--m_housekeepingCountdown <= 0)
    {
        m_housekeepingCountdown = kHousekeepingSteps;
        Housekeeping();
    }
    const GameWorld* const world = GameWorld::Get();
    const uint32_t phase = world != nullptr ? world->GetStepPhase() : 0;
    // Characters step in phase 0 only; without a world, each call counts as phase 0.
    if (phase != 0)
        return;
    for (const int32_t index : kUpdatedLists)
    {
        List& list = m_lists[index];
        for (int32_t i = 0; i < list.m_count; ++i)
            list.m_characters[i]->Update();
    }
}

float CharacterManager::DrawingFraction(float fraction, uint32_t phase)
{
    // One character step spans four phases, and phase 0 is its last quarter: with a fraction of
    // 0.5, phase 1 gives 0.125, phase 2 gives 0.375 and phase 0 gives 0.875.
    const float before = phase == 0 ? 3.0f : float(phase) - 1.0f;
    return std::clamp((fraction + before) / 4.0f, 0.0f, 1.0f);
}

void CharacterManager::Draw(RenderView& view)
{
    if (m_drawCache == nullptr)
        m_drawCache = new CharacterPoseDrawCache;
    // Poses cached for the previous drawing must not be used again.
    for (bool& filled : m_drawCache->m_filled)
        filled = false;
    CharacterPoseDrawCache::SetCurrent(m_drawCache);
    const GameClock* const clock = GameClock::Get();
    const GameWorld* const world = GameWorld::Get();
    // Without clock and world the result is (1 + 3) / 4 = 1, the newest state.
    const float fraction = DrawingFraction(clock != nullptr ? clock->m_interpolationFraction : 1.0f,
                                           world != nullptr ? world->GetStepPhase() : 0);
    for (List& list : m_lists)
        for (int32_t i = 0; i < list.m_count; ++i)
            list.m_characters[i]->Draw(view, fraction);
    CharacterPoseDrawCache::SetCurrent(nullptr);
}

// --- Occupant map -------------------------------------------------------------------------------

CharacterManager::VehicleEntry* CharacterManager::FindVehicle(VehicleBody* vehicle)
{
    // A plain scan of the used entries. The pointer returned holds only until an entry is inserted
    // or removed, as both shift the array.
    for (int32_t i = 0; i < m_vehicleCount; ++i)
        if (m_vehicles[i].m_vehicle == vehicle)
            return &m_vehicles[i];
    return nullptr;
}

const CharacterManager::VehicleEntry* CharacterManager::FindVehicle(VehicleBody* vehicle) const
{
    for (int32_t i = 0; i < m_vehicleCount; ++i)
        if (m_vehicles[i].m_vehicle == vehicle)
            return &m_vehicles[i];
    return nullptr;
}

void CharacterManager::RemoveVehicleAt(int32_t index)
{
    for (int32_t i = index + 1; i < m_vehicleCount; ++i)
        m_vehicles[i - 1] = m_vehicles[i];
    m_vehicles[--m_vehicleCount] = VehicleEntry{};
}

// A character already found in the vehicle, a seat still below 0 once resolved, a full table and a
// taken seat are all refused; a seat must be freed with RemoveOccupant before another character
// gets it. Returns 1 on success and 0 on refusal.
int32_t CharacterManager::SetVehicleOccupant(VehicleBody* vehicle, CharacterInterface* character, int32_t seat)
{
    if (vehicle == nullptr || character == nullptr)
        return 0;
    VehicleEntry* entry = FindVehicle(vehicle);
    if (entry != nullptr && FindSeatOfCharacter(vehicle, character) >= 0)
        return 0;
    // -2 asks the character for its own seat.
    if (seat == -2)
        seat = character->GetSeatType();
    if (seat < 0)
        return 0;
    if (entry == nullptr)
    {
        if (m_vehicleCount >= kMaxVehicles)
            return 0;
        // Kept sorted by the vehicle's address.
        int32_t at = 0;
        while (at < m_vehicleCount && m_vehicles[at].m_vehicle < vehicle)
            ++at;
        // From the end down, so no entry is overwritten before it has been copied.
        for (int32_t i = m_vehicleCount; i > at; --i)
            m_vehicles[i] = m_vehicles[i - 1];
        m_vehicles[at] = VehicleEntry{};
        m_vehicles[at].m_vehicle = vehicle;
        ++m_vehicleCount;
        entry = &m_vehicles[at];
    }
    if (entry->m_count >= kMaxOccupants)
        return 0;
    for (int32_t i = 0; i < entry->m_count; ++i)
        if (entry->m_seats[i].m_seat == seat)
            return 0;
    // Seats stay in ascending order: adding 1 to 0 and 2 puts it at index 1 and moves 2 up.
    int32_t at = 0;
    while (at < entry->m_count && entry->m_seats[at].m_seat < seat)
        ++at;
    for (int32_t i = entry->m_count; i > at; --i)
        entry->m_seats[i] = entry->m_seats[i - 1];
    entry->m_seats[at] = Seat{seat, character};
    ++entry->m_count;
    return 1;
}

int32_t CharacterManager::RemoveOccupant(VehicleBody* vehicle, CharacterInterface* character)
{
    if (vehicle == nullptr || character == nullptr)
        return 0;
    VehicleEntry* const entry = FindVehicle(vehicle);
    if (entry == nullptr)
        return 0;
    for (int32_t i = 0; i < entry->m_count; ++i)
    {
        if (entry->m_seats[i].m_character != character)
            continue;
        for (int32_t j = i + 1; j < entry->m_count; ++j)
            entry->m_seats[j - 1] = entry->m_seats[j];
        entry->m_seats[--entry->m_count] = Seat{};
        // An empty entry would hold one of the kMaxVehicles places; entry must not be used after
        // this.
        if (entry->m_count == 0)
            RemoveVehicleAt(int32_t(entry - m_vehicles));
        return 1;
    }
    return 0;
}

CharacterInterface* CharacterManager::GetVehicleOccupant(VehicleBody* vehicle, int32_t seat) const
{
    if (vehicle == nullptr || seat < 0)
        return nullptr;
    const VehicleEntry* const entry = FindVehicle(vehicle);
    if (entry == nullptr)
        return nullptr;
    for (int32_t i = 0; i < entry->m_count; ++i)
        if (entry->m_seats[i].m_seat == seat)
            return entry->m_seats[i].m_character;
    return nullptr;
}

int32_t CharacterManager::FindSeatOfCharacter(VehicleBody* vehicle, CharacterInterface* character) const
{
    // -2 marks a null argument and -1 a character not found, so a seat was found only at 0 or
    // more.
    if (vehicle == nullptr || character == nullptr)
        return -2;
    const VehicleEntry* const entry = FindVehicle(vehicle);
    if (entry == nullptr)
        return -1;
    const int32_t current = character->GetSeatType();
    // A character that reports a seat is looked for in that seat alone: reporting 1 while entered
    // at 0 gives -1. The scan is for those that report none.
    if (current >= 0)
    {
        const CharacterInterface* const held = GetVehicleOccupant(vehicle, current);
        return held == character ? current : -1;
    }
    for (int32_t i = 0; i < entry->m_count; ++i)
        if (entry->m_seats[i].m_character == character)
            return entry->m_seats[i].m_seat;
    return -1;
}

// Registers the factory under the id that Get looks up.
static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<CharacterManager, CharacterManagerService>, EWorldService_CharacterManager); }};
