#pragma once

#include "core/app/seams/WeaponFire.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "world/static/WorldInstanceKinds.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;
struct PhysicsBody;
struct QuadtreeRayResult;

/// Where a ray meets a character: the distance along the ray (kNoHitDistance for a miss) and
/// whether the head was hit.
struct CharacterHitTest
{
    float m_distance = WeaponFire::kNoHitDistance;
    bool m_head = false;
};

/// What goes to the flying shells' list for a thrown shell: the launch speed is raised to the
/// slowest a shell flies at, with the mode that says it was raised.
struct ThrownLaunch
{
    static constexpr float kSlowestSpeed = 25.0f;
    static constexpr int32_t kRaisedMode = RocketSpawnRecord::kAcceleratingMode;
    static constexpr int32_t kCount = 200;

    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_mode = 0;
    float m_speed = 0.0f;
    int32_t m_count = kCount;
    const CharacterInterface* m_shooter = nullptr;
    const void* m_vehicle = nullptr;

    static ThrownLaunch Make(const Vector4& position, const Vector4& velocity, const CharacterInterface* shooter,
                             const void* vehicle);
};

/// The weapon fire of the running game (service 108): a trigger pull's sound, spread and pellets,
/// each pellet's ray against the characters and the world with its damage, impulses, vehicle hits,
/// splashes, impacts and tracers; explosions with their blast, effects, damage and pushes; thrown
/// shells and rockets handed to the world-instance lists. Main thread, inside the world step.
class WeaponFireService final : public WeaponFire
{
public:
    static constexpr uint32_t kSeed = RandomGenerator::kDefaultSeed;
    static constexpr int32_t kShotgunPellets = 5;
    static constexpr float kPelletScatter = 0.045f;
    static constexpr float kHeadHitRange = 30.0f;
    static constexpr uint32_t kBloodEffect = 378342039u;
    static constexpr uint32_t kImpactEffect = 378342044u;
    /// The explosion's own sound and effect number.
    static constexpr int32_t kExplosionType = 15;
    static constexpr int32_t kVisitorCapacity = 200;
    static constexpr float kPropBlastStrength = 6000.0f;
    static constexpr int32_t kMaxBlastVehicles = 8;
    static constexpr float kVehicleSearchRadius = 10.0f;
    static constexpr float kVehicleDamageReachSquared = 12.25f;
    static constexpr float kRocketSpeed = 15.0f;
    static constexpr float kThrowSpeed = 25.0f;

    WeaponFireService();

    void FireShot(const Vector4& origin, const Vector4& direction, const Weapon& weapon, CharacterInterface* shooter,
                  float extraSpread, uint32_t unused) override;
    bool TraceShot(const Vector4& origin, const Vector4& direction, Vector4& end, float maxDistance,
                   int32_t weaponType, CharacterInterface* shooter, int32_t list) override;
    void Explode(const Vector4& centre, float strength, float radius, uint32_t unused, uint32_t setting,
                 const void* excludedVehicle) override;
    bool ThrowGrenade(const Vector4& position, const Vector4& velocity, CharacterInterface* shooter,
                      const void* shooterVehicle) override;
    void FireEffectsOnly(const Vector4& origin, const Vector4& direction, int32_t weaponType,
                         CharacterInterface* shooter) override;
    float NearestCharacterOnSegment(const Vector4& start, const Vector4& end, const void* ignored) override;

    /// One pellet from the origin along the unit direction.
    void ResolveShot(const Vector4& origin, const Vector4& direction, int32_t weaponType, CharacterInterface* shooter,
                     bool showHit, bool severalPellets);
    /// A rocket of the shot: handed to the world-instance lists; true when it was taken.
    bool LaunchRocket(const Vector4& position, const Vector4& velocity);
    /// The ray against one character's hit volumes.
    static CharacterHitTest TestCharacterHit(const Vector4& origin, const Vector4& direction,
                                             const CharacterInterface& character);
    /// The push an explosion gives a vehicle body, handed to the level's contact notification;
    /// answers the impulse (zero beyond the radius).
    static Vector4 PushVehicleBody(PhysicsBody& body, const Vector4& centre, float radius, float strength);
    /// The hit-effect mask of a weapon type: hit effects show when (rounds in clip AND mask) is 0.
    static uint32_t HitEffectMask(int32_t weaponType);
    static int32_t PelletCount(int32_t weaponType);

    /// Explosions set off since the service was made.
    int32_t GetExplosionCount() const { return m_explosionCount; }

private:
    struct CharacterPass
    {
        CharacterInterface* m_best = nullptr;
        bool m_head = false;
        float m_bestDistance = 0.0f;
        float m_rayLength = 0.0f;
    };
    /// The characters of the lists (all six, or one) the ray meets first.
    CharacterPass FindCharacterOnRay(const Vector4& origin, const Vector4& direction, float range,
                                     const CharacterInterface* shooter, const VehicleBody* shooterVehicle,
                                     int32_t onlyList) const;
    void ShowImpact(const Vector4& hitPoint, const QuadtreeRayResult& answer, const Vector4& origin,
                    const Vector4& direction);
    void AddTracer(const CharacterInterface* shooter, const Vector4& origin, const Vector4& end, bool wide);
    void ShootCharacter(const CharacterPass& pass, int32_t weaponType, const Vector4& origin, const Vector4& hitPoint, CharacterInterface* shooter, bool showHit, float factor,
                        bool headAllowed);
    Vector4 PelletDirection(const Vector4& direction, int32_t pellets);
    void BlastCharacters(const Vector4& centre, float strength, float radius);
    void BlastPropsAndInstances(const Vector4& centre, float radius);
    void BlastVehicles(const Vector4& centre, float strength, float radius, const void* excludedVehicle);

    RandomGenerator m_random;
    int32_t m_explosionCount = 0;
};

/// The vehicle a shooter fires from: the one it rides, or the one that carries it on an outside
/// seat point; null for none.
VehicleBody* ShooterVehicle(const CharacterInterface* shooter);
