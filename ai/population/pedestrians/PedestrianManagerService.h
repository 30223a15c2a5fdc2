#pragma once

#include "ai/population/pedestrians/AmbientChatter.h"
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianShared.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/seams/SimulationSeams.h"

#include <cstdint>

class Character;
class CharacterInterface;
class LaneShape;
class PedestrianTypeTables;
class RoadLinkRecord;
class RoadSection;

/// What a box search found: the path, its section, the parameter and the point.
struct PedestrianBoxHit
{
    const LaneShape* m_shape = nullptr;
    const RoadSection* m_section = nullptr;
    float m_parameter = 0.0f;
    float m_distanceSquared = 100000.0f;
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
};

/// Service 39: the ambient pedestrians round the player. It keeps at most 32 of them walking the
/// pavements, spawns new ones ahead in a ring as the player moves and lets those left behind go,
/// adopts the characters traffic and police hand over once they are on foot, reacts to incidents
/// by holding back new spawns, and makes unseen passers-by speak now and then.
class PedestrianManagerService final : public PedestrianManager, public AreaListener, public ViewerSetListener
{
public:
    static constexpr uint32_t kMaxPedestrians = 32;
    static constexpr uint32_t kMaxIncidents = 16;
    static constexpr uint32_t kMaxHandedOver = 32;
    static constexpr uint32_t kMaxSpawnPoints = 16;
    static constexpr uint32_t kSpeakerSlots = 3;
    /// The character list the pedestrians' own characters go to (the player keeps list 0).
    static constexpr int32_t kCharacterList = PedestrianShared::kCharacterList;
    static constexpr float kDefaultSpawnRadius = 66.0f;
    static constexpr float kRingWidth = 20.0f;
    static constexpr float kBoxHalfSide = 100.0f;
    static constexpr float kReachSquared = 2000.0f;
    static constexpr float kReachHeight = 2.0f;
    static constexpr int32_t kCalmMinimum = -1500;
    using SeedSource = uint32_t (*)();

    PedestrianManagerService();
    ~PedestrianManagerService() override;

    /// The generator seeds the next Initialise takes (the performance counter when null).
    static void SetSeedSource(SeedSource source);
    /// The manager in play, or null.
    static PedestrianManagerService* Current() { return s_current; }

    // The world frame's names.
    void Initialise() override;
    void Update() override;
    void SetDensity(float density) override;
    uint32_t CopyPedestrians(TargetableObject** out32) const override;
    void ReportIncident(const Vector4& point) override;
    void ReportShot(CharacterInterface* victim, CharacterInterface* shooter) override { NotifyShotAt(victim, shooter); }
    void ReportBlast(const Vector4& point) override { ReportIncident(point); }
    bool HandOverCharacter(CharacterInterface* character) override;
    bool RemoveCharacter(CharacterInterface* character) override;
    bool RemoveOnePedestrian() override;
    bool ReleaseAll() override;
    bool BurstSpawn(float radius) override;

    // Population control.
    bool ReleasePedestrian(Pedestrian* pedestrian);
    bool TrySpawn(float radius);
    Pedestrian* CreatePedestrian(CharacterInterface* character, PathShape* shape, const RoadLinkRecord* path, float t,
                                 bool forward, float lateralOffset, bool adopted);
    bool TryAdoptHandedOver(CharacterInterface* character, uint32_t index);
    Pedestrian* AdoptCharacter(CharacterInterface* character);
    void SpawnAtSpawnPoints(const Vector4& viewer);
    /// Character types never spawned as passers-by (the players' and a few kept for missions).
    static bool IsExcludedSpawnType(int32_t type);
    /// The roster flags a placed spawn point's type id asks of its people.
    static uint32_t SpawnPointFlags(uint32_t typeId);

    // Queries.
    bool FindNearestCharacter(const Vector4& point, float squaredBound, const Pedestrian* skip, Vector4* offset,
                              bool firstHit, bool includePlayer) const;
    uint32_t FindNearestPedestrians(const Vector4& point, float squaredBound, Pedestrian** out, uint32_t n);
    Pedestrian* FindPedestrianByCharacter(const CharacterInterface* character) const;
    bool IsNearPedestrianPath(const Vector4& position) const override;
    float DrawUnitFloat() override { return NextRandomFloat(); }
    bool HasCharacterNear(const Vector4& point, float squaredRadius) const override
    {
        return FindNearestCharacter(point, squaredRadius, nullptr, nullptr, true, false);
    }
    bool FindNearestLaneInBox(const Vector4& position, PedestrianBoxHit& hit) const;
    bool FindNearestPathInBox(const Vector4& position, PedestrianBoxHit& hit) const;
    uint32_t NextRandom() { return m_random.Next(); }
    RandomGenerator& GetRandom() { return m_random; }
    float NextRandomFloat() { return m_random.NextUnitFloat(); }
    float GetNearestSquared(uint32_t n) const { return n < kMaxPedestrians ? m_nearestSquared[n] : 0.0f; }

    // Notifications: the character's pedestrian gets the event and reacts.
    void NotifyContact(CharacterInterface* character, CharacterInterface* other);
    void NotifyShotAt(CharacterInterface* character, CharacterInterface* shooter);
    void NotifyBumped(CharacterInterface* character, const PhysicsBody* body, const Vector4& point) override;

    // Incidents and calm.
    void ReportIncidentSpread(float x, float y, float z);
    void AdjustCalm(int16_t delta, int16_t floor);
    void SayLine(Pedestrian* pedestrian, int32_t category);

    // Awareness passes (PedestrianAwareness.cpp).
    void HazardPass(const Vector4& player);
    void AimPass();
    void HornPass();
    void AlarmPass();
    void ArmedPlayerCheck(Pedestrian& pedestrian, CharacterInterface& player);
    void IncidentCheck(Pedestrian& pedestrian);
    Pedestrian* GetAimedAt() const { return m_aimedAt; }

    // Switches.
    void SetSpeechEnabled(bool enabled) { m_speechEnabled = enabled ? 1 : 0; }
    void SetBoldClassEnabled(bool enabled) { m_boldEnabled = enabled ? 1 : 0; }
    void SetBoldClassTargetsPlayer(bool enabled) { m_boldTargetsPlayer = enabled ? 1 : 0; }
    bool IsBoldClassEnabled() const { return m_boldEnabled != 0 || m_boldTargetsPlayer != 0; }
    bool IsBoldClassTargetingPlayer() const { return m_boldTargetsPlayer != 0; }

    /// Roster demand: each character type in use gets its camera scores summed (the handed-over
    /// characters' halved, the on-foot AI's doubled).
    void AccumulateTypeDemand(CharacterTypeDemand& demand) const override;
    /// The camera score of a character at p: nearer and in front scores higher.
    static float CameraScore(const Vector4& p, const Vector4& camera, const Vector4& view, bool halve);
    /// The spawn radius c, and whether it follows the camera.
    float SpawnRadius(bool& cameraBased) const;

    // AreaListener, ViewerSetListener.
    void OnAreaLeft(TrackedArea* area) override;
    void OnAreaEntered(TrackedArea*) override {}
    void OnViewersChanged() override;

    // State, for the world and for tests.
    uint32_t GetCount() const { return m_count; }
    Pedestrian* GetPedestrian(uint32_t n) const { return n < m_count ? m_pedestrians[n] : nullptr; }
    uint32_t GetLimit() const { return m_limit; }
    float GetSpacing() const { return m_spacing; }
    int32_t GetCalm() const { return m_calm; }
    void SetCalm(int32_t calm) { m_calm = calm; }
    uint32_t GetIncidentCount() const { return m_incidentCount; }
    const Vector4& GetIncident(uint32_t n) const { return m_incidents[n]; }
    bool IsWaitingForTraffic() const { return m_waitForTraffic != 0; }
    void SetWaitingForTraffic(bool waiting) { m_waitForTraffic = waiting ? 1 : 0; }
    bool GetSpawnFromCamera() const { return m_spawnFromCamera != 0; }
    void SetSpawnFromCamera(bool set) { m_spawnFromCamera = set ? 1 : 0; }
    uint32_t GetHandedOverCount() const;
    bool IsHandedOver(const CharacterInterface* character) const;
    /// The ring the last spawn attempt searched.
    float GetLastRingInner() const { return m_lastRing[0]; }
    float GetLastRingOuter() const { return m_lastRing[1]; }
    const AmbientChatter& GetChatter() const { return m_chatter; }
    PedestrianTypeTables* GetTypeTables() const { return m_tables; }

private:
    /// The character's pedestrian gets the event and, when its word changed, reacts.
    void Notify(CharacterInterface* character, uint16_t event);
    void Compact();
    void UpdateHandedOver(uint32_t phase);
    void UpdatePedestrian(Pedestrian& pedestrian, uint32_t phase, bool hasPlayer);
    // Characters whose model is not in memory (PedestrianModels.cpp).
    /// A handed-over character takes a resident look-alike, on a motorbike only when it is cheap.
    void RefreshHandedOverModel(CharacterInterface& character);
    /// A pedestrian behind the camera goes; one in view takes a resident look-alike or, when the
    /// nearest is too unlike it where the camera sees it, waits marked. False when it went.
    bool RefreshPedestrianModel(Pedestrian& pedestrian);
    /// The camera score of a character (the lowest without a camera).
    float CameraScoreOf(const CharacterInterface& character, bool halve) const;
    /// A far pedestrian in its simple pose is put at its goal, turned to its heading.
    static void PlaceDirectly(CharacterInterface& character, const PedestrianThought& thought);
    /// Off a piece walked at the path's own heights: those heights still hold while the ground under
    /// the character lies more than 0.3 above it; otherwise the goal's height eases 1/30 of the way
    /// to the ground.
    static void EaseOffPathHeights(const CharacterInterface& character, PedestrianThought& thought);
    void LevelOfDetailPass();
    /// The pedestrian with the lowest camera score (officers and adopted ones skipped when asked).
    Pedestrian* LowestScore(bool skipProtected) const;
    void RegisterArea(Pedestrian& pedestrian, float c);
    bool IsSpaceTaken(const Vector4& p, float spacing) const;
    bool IsPlayerInVehicle() const;
    float PlayerSpeedSquared(bool& hasPlayer) const;
    bool Camera(Vector4& position, Vector4& view) const;
    Vector4 ViewerPosition(bool& found) const;

    static inline PedestrianManagerService* s_current = nullptr;
    RandomGenerator m_random{123435u};
    Pedestrian* m_pedestrians[kMaxPedestrians] = {};
    uint32_t m_count = 0;
    Vector4 m_incidents[kMaxIncidents];
    uint32_t m_incidentCount = 0;
    Pedestrian* m_nearest[kMaxPedestrians] = {};
    float m_nearestSquared[kMaxPedestrians] = {};
    Pedestrian* m_speakers[kSpeakerSlots] = {};
    float m_speakerReuse[kSpeakerSlots] = {};
    CharacterInterface* m_handedOver[kMaxHandedOver] = {};
    Pedestrian* m_aimedAt = nullptr;
    float m_nextSpeechTime = 0.0f;
    float m_spacing = 3.0f;
    int32_t m_calm = 0;
    uint8_t m_spawnFromCamera = 0;
    uint8_t m_speechEnabled = 1;
    uint8_t m_burstRemaining = 0;
    uint8_t m_limit = kMaxPedestrians;
    uint8_t m_tick = 0;
    bool m_tick2 = false;
    bool m_tick4 = false;
    bool m_tick8 = false;
    uint8_t m_effectiveLimit = kMaxPedestrians;
    int32_t m_spawnPointCount = -1;
    uint8_t m_boldEnabled = 0;
    uint8_t m_boldTargetsPlayer = 0;
    uint8_t m_waitForTraffic = 1;
    bool m_updating = false;
    bool m_listening = false;
    float m_lastRing[2] = {0.0f, 0.0f};
    PedestrianTypeTables* m_tables = nullptr;
    AmbientChatter m_chatter;
};
