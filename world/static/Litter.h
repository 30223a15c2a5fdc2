#pragma once

#include "core/files/ChunkResource.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "world/static/StaticBatchList.h"

#include <cstdint>

class RandomGenerator;
class RenderView;
class StaticDrawOutput;

/// How one kind of litter moves and rests (velocities in metres per world step).
struct LitterKind
{
    enum EValue : uint32_t
    {
        EValue_Height = 0,
        EValue_MaxUpSpeed,
        EValue_MaxDownSpeed,
        EValue_MaxSideSpeed,
        EValue_AirDamping,
        EValue_GroundDamping,
        EValue_KickSpeed,
        EValue_KickLift,
        EValue_KickRange,
        EValue_KickSpin,
        EValue_KickDepth,
        EValue_MaxVehicleSpeed,
        EValue_Bounce,
        EValue_BounceSpeed,
        EValue_HopChance,
        EValue_HopStrength,
        EValue_RestingPose,
        EValue_Count
    };
    float m_values[EValue_Count];

    float operator[](EValue value) const { return m_values[value]; }
    /// The built-in kinds: 0 paper that tumbles and hops, 1 flat litter that slides.
    static const LitterKind& BuiltIn(uint32_t index);
};

/// One entry of the kind list: the model drawn and the kind's values.
struct LitterKindEntry
{
    uint32_t m_model = 0;
    const LitterKind* m_kind = nullptr;
};

/// A patch of ground with litter on it: the pieces of [first, first + span) of the piece table
/// belong to it, the resting ones first.
struct LitterGroup
{
    Vector4 m_normal{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_centre{0.0f, 0.0f, 0.0f, 0.0f};
    float m_radiusSquared = 0.0f;
    uint16_t m_first = 0;
    uint16_t m_span = 0;
    uint16_t m_resting = 0;
    uint16_t m_flying = 0;

    bool IsFree() const { return m_span == 0; }
    /// The height of the group's plane under (x, z).
    float GroundHeight(float x, float z) const;
};

/// A piece lying on its group's ground.
struct LitterPiece
{
    Vector4 m_heading{1.0f, 0.0f, 0.0f, 0.0f}; ///< (cos h, 0, sin h, 0)
    float m_x = 0.0f;
    float m_z = 0.0f;
    uint8_t m_kind = 0;
};

/// A piece blown off the ground.
struct FlyingLitter
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion m_orientation = Quaternion::Identity();
    Quaternion m_spin = Quaternion::Identity();
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t m_group = 0;
    uint8_t m_kind = 0;
};

/// A stretch of ground to scatter litter on: the point at (u, v) in [0, 1]² is
/// origin + u·edge + v·((1 − u)·startSide + u·endSide). Type 0 spreads evenly; 1 and 2 crowd the
/// start or the end edge; 3 both edges.
struct LitterPatch
{
    Vector4 m_origin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_startSide{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_endSide{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_edge{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_type = 0;
    uint32_t m_first = 0;
    uint32_t m_count = 0;

    Vector4 PointAt(float u, float v) const;
    Vector4 Centre() const;
    /// The patch on top of a box entity at `centre` with half axes the first three rows of `axes`
    /// (its shortest axis dropped); false when it would hold no piece.
    static bool FromBox(const Vector4& centre, const Matrix44& axes, LitterPatch& out);
};

/// A vehicle that blows litter about: where it is and its velocity in metres per second.
struct LitterDisturber
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Who disturbs litter: the vehicle the player sits in and the AI's vehicles.
class LitterDisturberSource
{
public:
    virtual ~LitterDisturberSource() = default;
    /// Writes at most `capacity` disturbers; answers how many.
    virtual uint32_t Gather(LitterDisturber* out, uint32_t capacity) = 0;
};

/// Service 110: small pieces of litter scattered over patches of ground around the viewer (the
/// tops of class-8 entities) that passing vehicles blow about. The era's litter file names the
/// models in its "LTDT" chunk: a kind count n (at most 9), then n kind bytes. Stepped last in
/// every world step, drawn last in the in-game draw. Main thread only.
class Litter : public ChunkResource
{
public:
    static constexpr uint32_t kMaxKinds = 9;
    static constexpr uint32_t kMaxPieces = 400;
    static constexpr uint32_t kMaxFlying = 30;
    static constexpr uint32_t kMaxGroups = 60;
    static constexpr uint32_t kMaxDisturbers = 16;
    static constexpr uint32_t kDisturbEvery = 16;
    static constexpr uint32_t kPlaceEvery = 120;
    static constexpr uint32_t kReleasePhase = 60;
    static constexpr float kPatchRange = 100.0f;
    static constexpr uint32_t kEntityClass = 8;
    static constexpr uint32_t kModelTable = 0x40;
    static constexpr float kGravityPerStep = 9.81f / (120.0f * 120.0f);
    static constexpr uint32_t kDrawFlags = 260;

    Litter();
    ~Litter() override;
    Litter(const Litter&) = delete;
    Litter& operator=(const Litter&) = delete;

    /// The litter file of an era (0 "Then", else "Now").
    virtual const char* FilePath(int era) const { return era == 0 ? "litter\\Then\\litter.qxl" : "litter\\Now\\litter.qxl"; }
    /// The receiver of the litter file's chunks.
    virtual ChunkResource* GetChunkReceiver() { return this; }

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    /// Takes the kinds of an "LTDT" chunk's data; false (kinds kept) when it is ignored.
    bool TakeKinds(const uint8_t* data, uint32_t size);

    /// Empties the flying pieces and every group, sets the density to 1, remembers the position and
    /// places new litter around it.
    virtual void ResetAt(const Vector4& position);
    /// One world step with the viewer's position.
    virtual void Step(const Vector4& viewer);
    /// Submits the visible pieces to the view.
    virtual void Draw(RenderView& view, const Matrix44& camera);
    /// Draws into an output: resting pieces group by group, then the flying ones, in batches of 64
    /// (the camera matrix's third row is its forward direction, its fourth its position).
    void DrawInto(StaticDrawOutput& output, const Matrix44& camera);
    /// The population density of litter (a mission's population settings).
    void SetDensity(float density) { m_density = density; }

    /// Uses this source (null: none) for the disturbers.
    void SetDisturberSource(LitterDisturberSource* source) { m_disturbers = source; }
    LitterDisturberSource* GetDisturberSource() const { return m_disturbers; }
    /// Draws from this generator (null: the game's).
    void SetRandom(RandomGenerator* random) { m_random = random; }

    // The parts of a step, in the order Step runs them (s is the world step).
    /// Lifts pieces within reach of the disturbers off the ground and kicks the flying ones.
    void Disturb(const LitterDisturber* disturbers, uint32_t count);
    void MoveFlying();
    /// Lets go of the groups left far behind P and the pieces fallen through, and puts the pieces
    /// that came to rest back on the ground.
    void Tidy(const Vector4& pointOfInterest);
    /// Fills free groups from the patches around P.
    void Place(const Vector4& pointOfInterest);
    /// Places the given patches (as gathered, at most 60), in free groups.
    void PlacePatches(LitterPatch* patches, uint32_t count);
    /// The viewer's position moved on by its displacement since the last reset.
    Vector4 PointOfInterest(const Vector4& viewer) const;

    uint32_t GetKindCount() const { return m_kindCount; }
    const LitterKindEntry& GetKind(uint32_t index) const { return m_kinds[index]; }
    uint32_t GetPieceCount() const { return m_pieceCount; }
    const LitterPiece& GetPiece(uint32_t index) const { return m_pieces[index]; }
    uint32_t GetFlyingCount() const { return m_flyingCount; }
    const FlyingLitter& GetFlying(uint32_t index) const { return m_flying[index]; }
    FlyingLitter& GetFlying(uint32_t index) { return m_flying[index]; }
    const LitterGroup& GetGroup(uint32_t index) const { return m_groups[index]; }
    uint32_t GetGroupsInUse() const;
    /// The resting pieces of all groups.
    uint32_t GetRestingCount() const;
    float GetDensity() const { return m_density; }

private:
    float NextRandom();
    /// The values of a kind entry (kind 0's for an entry never filled).
    const LitterKind& KindOf(uint8_t entry) const;
    void LaunchFrom(LitterGroup& group, uint16_t groupIndex, const LitterDisturber& disturber, uint32_t& free);
    void Kick(FlyingLitter& piece, const LitterDisturber& disturber);
    void MovePiece(FlyingLitter& piece);
    void ReleaseGroup(uint32_t index);
    void RemoveFlying(uint32_t index);
    uint32_t GatherEntityPatches(const Vector4& pointOfInterest, LitterPatch* out, uint32_t capacity) const;
    void Scatter(LitterPatch& patch);

    LitterKindEntry m_kinds[kMaxKinds];
    uint32_t m_kindCount = 0;
    LitterPiece m_pieces[kMaxPieces];
    uint32_t m_pieceCount = 0;
    FlyingLitter m_flying[kMaxFlying];
    uint32_t m_flyingCount = 0;
    LitterGroup m_groups[kMaxGroups];
    float m_density = 1.0f;
    float m_resetX = 0.0f;
    float m_resetZ = 0.0f;
    LitterDisturberSource* m_disturbers = nullptr;
    RandomGenerator* m_random = nullptr;
    StaticBatchList m_batch;
};

TAMSOL_SERVICE_TYPE(EWorldService_Litter, Litter);
