#pragma once

#include "core/maths/RandomGenerator.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

class Character;
class CharacterInterface;
class VehicleBody;
struct CharacterFootSpawn;
struct CharacterPoseDrawCache;
struct CharacterSeatSpawn;

/// Every character of the world (service 114): 48 made when the in-game state is entered and
/// recycled until it ends, in six lists of at most 32 (list 0 the player), with the tracked
/// characters and their limits, a random generator for character code and the occupant map of which
/// character sits in which seat of which vehicle. It updates lists 0 and 5 on phase 0 of the
/// four-step cycle and draws every list.
class CharacterManager final : public CharacterManagerService
{
public:
    static constexpr int32_t kLists = 6;
    static constexpr int32_t kListCapacity = 32;
    static constexpr int32_t kCharacterCount = 48;
    static constexpr int32_t kTrackedKinds = 3;
    static constexpr int32_t kTrackedLimits[kTrackedKinds] = {32, 12, 20};
    static constexpr int32_t kMaxVehicles = 8;
    static constexpr int32_t kMaxOccupants = 4;
    static constexpr int32_t kHousekeepingSteps = 30;
    static constexpr int32_t kBodyFadePasses = 60;

    struct List
    {
        Character* m_characters[kListCapacity] = {};
        int32_t m_count = 0;
    };

    CharacterManager();
    ~CharacterManager() override;
    CharacterManager(const CharacterManager&) = delete;
    CharacterManager& operator=(const CharacterManager&) = delete;

    /// The service, or null.
    static CharacterManager* Get();

    void Initialise() override;
    void Update() override;
    void Draw(RenderView& view) override;

    const List& GetList(int32_t list) const { return m_lists[list]; }
    int32_t GetPoolCount() const { return m_poolCount; }
    /// A character in a vehicle seat; null when the list is full, the pool empty or the type has
    /// no row.
    Character* SpawnCharacter(const CharacterSeatSpawn& spawn);
    /// A character on foot, not tracked.
    Character* SpawnCharacterAt(const CharacterFootSpawn& spawn);
    /// A character on foot facing along its heading, tracked with the kind.
    Character* SpawnCharacterFacing(int32_t type, const Vector4& position, float heading, int32_t list,
                                    int32_t trackedKind);
    virtual void RemoveCharacter(CharacterInterface* character);

    int32_t GetTrackedCount(int32_t kind) const;
    int32_t GetTrackedLimit(int32_t kind) const;
    int32_t GetTrackedCount01() const { return GetTrackedCount(0) + GetTrackedCount(1); }
    float NextRandomFloat() { return m_random.NextUnitFloat(); }

    int32_t PickSpawnCharacterType(uint32_t seed, uint32_t required, uint32_t excluded, bool strict, bool equal);
    int32_t GetOwnClipGroup(int32_t type) const;
    int32_t GetBaseClipGroup(int32_t type) const;
    uint16_t GetExtraValue(int32_t type) const;

    // Occupant map.
    int32_t SetVehicleOccupant(VehicleBody* vehicle, CharacterInterface* character, int32_t seat);
    int32_t RemoveOccupant(VehicleBody* vehicle, CharacterInterface* character);
    CharacterInterface* GetVehicleOccupant(VehicleBody* vehicle, int32_t seat) const;
    int32_t FindSeatOfCharacter(VehicleBody* vehicle, CharacterInterface* character) const;
    int32_t CountOccupiedVehicles() const { return m_vehicleCount; }

    /// The character drawing fraction: (f + p') / 4 with p' the phase before (3 for phase 0).
    static float DrawingFraction(float fraction, uint32_t phase);

private:
    struct TrackedNode
    {
        Character* m_character = nullptr;
        int32_t m_kind = 0;
        int32_t m_passes = 0;
        bool m_used = false;
    };
    struct Seat
    {
        int32_t m_seat = 0;
        CharacterInterface* m_character = nullptr;
    };
    struct VehicleEntry
    {
        VehicleBody* m_vehicle = nullptr;
        Seat m_seats[kMaxOccupants];
        int32_t m_count = 0;
    };

    Character* TakeFromPool(int32_t type, int32_t list);
    void AppendToList(Character* character, int32_t list);
    void Track(Character* character, int32_t kind);
    void Untrack(Character* character);
    VehicleEntry* FindVehicle(VehicleBody* vehicle);
    const VehicleEntry* FindVehicle(VehicleBody* vehicle) const;
    void RemoveVehicleAt(int32_t index);
    void Housekeeping();

    List m_lists[kLists];
    Character* m_pool[kCharacterCount] = {};
    int32_t m_poolCount = 0;
    TrackedNode m_tracked[kCharacterCount];
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
    int32_t m_trackedCounts[kTrackedKinds] = {};
    VehicleEntry m_vehicles[kMaxVehicles];
    int32_t m_vehicleCount = 0;
    int32_t m_housekeepingCountdown = kHousekeepingSteps;
    CharacterPoseDrawCache* m_drawCache = nullptr;
};
