/*
 * Strews litter over ground patches near the viewer, lets moving disturbers kick it into the air,
 * and draws it. Step drives this: it launches and kicks pieces, moves those in flight, and at set
 * phases of the tick count tidies up and places new groups. Resting pieces share one table in
 * which each group owns a run of slots; its resting pieces fill the front, and pieces in flight
 * leave their slots free behind them for landing. The kinds come from the attached chunk, and
 * without them nothing is placed or drawn.
 */
#include "world/static/Litter.h"

#include "core/app/timing/GameClock.h"
#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "core/maths/RandomGenerator.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "render/core/RenderView.h"
#include "world/GameRandom.h"
#include "world/RoadNetworkAccess.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"
#include "world/static/StaticDrawOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr uint32_t kLitterTag = fourCC("LTDT");
// Damping multiplies a piece's speed and never brings it exactly to zero, so Tidy takes this speed
// per axis as rest. At a damping of 0.7, a speed of 1 gets there in 35 steps.
constexpr float kRestSpeed = 0.000005f;
// How far below its group's plane a piece must sink before Tidy discards it.
constexpr float kFallThrough = 1.0f;
/// Litter lies outside: the zone mask of the outside room.
constexpr uint32_t kOutsideRoomBit = 1;
constexpr float kReleaseDistanceSquared = Litter::kPatchRange * Litter::kPatchRange;

// clang-format off
constexpr LitterKind kBuiltInKinds[2] = {
    {{0.11f, 1.0f,  1.0f,  1.0f,  0.999f, 0.975f, 0.005f, 0.005f, 0.05f, 0.05f, 1.0f, 35.0f, 0.5f, 0.01f, 0.15f, 0.25f, 0.0f}},
    {{0.1f,  0.06f, 0.02f, 0.02f, 0.999f, 0.7f,   0.01f,  0.005f, 0.15f, 0.05f, 1.0f, 35.0f, 0.0f, 0.02f, 0.0f,  0.0f,  1.0f}},
};
// clang-format on

float GroundDistanceSquared(const Vector4& a, float x, float z)
{
    const float dx = a.x - x;
    const float dz = a.z - z;
    return dx * dx + dz * dz;
}

/// The rotation of a piece lying with heading (cos h, 0, sin h).
Matrix44 RestingRotation(const Vector4& heading)
{
    // The heading becomes the third axis, up stays vertical, and the first axis is up cross
    // heading. This matches the flat case of SettledOrientation, so Tidy can store a landed piece
    // as a heading alone.
    Matrix44 m = Matrix44::Identity();
    m.m_rows[0] = {heading.z, 0.0f, -heading.x, 0.0f};
    m.m_rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m.m_rows[2] = {heading.x, 0.0f, heading.z, 0.0f};
    return m;
}

/// The unit ground-plane direction of a row, or +z when it has none.
Vector4 FlatDirection(const Vector4& row)
{
    const float length = std::sqrt(row.x * row.x + row.z * row.z);
    if (!(length > 1e-6f))
        return {0.0f, 0.0f, 1.0f, 0.0f};
    return {row.x / length, 0.0f, row.z / length, 0.0f};
}

/// The orientation a piece settles into: flat (up axis vertical) or on its side, keeping the
/// ground-plane direction of its third axis.
Quaternion SettledOrientation(const Quaternion& orientation, bool flat)
{
    // The order of each cross product below keeps the three axes right-handed, which a rotation
    // needs in order to become a quaternion.
    const Matrix44 current = Matrix44::FromQuaternionAndPosition(orientation, {0.0f, 0.0f, 0.0f, 1.0f});
    Matrix44 m = Matrix44::Identity();
    m.m_rows[2] = FlatDirection(current.m_rows[2]);
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    if (flat)
    {
        m.m_rows[1] = up;
        m.m_rows[0] = up.Cross(m.m_rows[2]);
    }
    else
    {
        m.m_rows[0] = up;
        m.m_rows[1] = m.m_rows[2].Cross(up);
    }
    m.m_rows[0].w = 0.0f;
    m.m_rows[1].w = 0.0f;
    return Quaternion::FromMatrix(m);
}

/// The smallest vertical part of a patch's unit normal that still gives it ground heights.
constexpr float kMinUpward = 1e-3f;

/// The unit normal of a patch's plane, (0, 0, 0) when the patch has no area.
Vector4 PatchNormal(const LitterPatch& patch)
{
    const Vector4 normal = patch.m_startSide.Cross(patch.m_edge);
    const float length = normal.Length3();
    // Catches parallel or zero sides as well as NaN and infinite input, any of which would spoil
    // the division.
    if (!(length > 0.0f) || !std::isfinite(length))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return normal.Divide3(length);
}

/// Collects the patches of the class-8 entities of a circle visit.
class LitterEntityPatchVisitor final : public EntityRecordVisitor
{
public:
    LitterEntityPatchVisitor(LitterPatch* out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}

    void Visit(const uint8_t* record, float /*distanceSquared*/) override
    {
        if (m_count == m_capacity)
            return;
        PackedEntityRecord header;
        PackedOrientation orientation;
        std::memcpy(&header, record, sizeof(header));
        std::memcpy(&orientation, record + PackedEntityRecord::kHeaderBytes, sizeof(orientation));
        // The box is turned into a patch right in the next free slot, and the slot counts only on
        // success, so a refused box's slot is used again.
        if (LitterPatch::FromBox(header.GetPosition(), orientation.ToScaledMatrix(), m_out[m_count]))
            ++m_count;
    }

    uint32_t Count() const { return m_count; }

private:
    LitterPatch* m_out;
    uint32_t m_capacity;
    uint32_t m_count = 0;
};
} // namespace

const LitterKind& LitterKind::BuiltIn(uint32_t index)
{
    // Any index other than 1 falls back to the first kind, so a stray byte in the data cannot read
    // past the table.
    return kBuiltInKinds[index == 1 ? 1 : 0];
}

float LitterGroup::GroundHeight(float x, float z) const
{
    // Height of the group's plane through its centre. With normal (0.6, 0.8, 0) and centre (10, 5,
    // 0), x = 14 gives 5 + 0.6 * (10 - 14) / 0.8 = 2. The normal's y must not be zero;
    // PlacePatches turns away patches that would make it so.
    return m_centre.y + (m_normal.x * (m_centre.x - x) + m_normal.z * (m_centre.z - z)) / m_normal.y;
}

Vector4 LitterPatch::PointAt(float u, float v) const
{
    // u runs along the edge and v across, with the side blended between the patch's two ends. For
    // an edge 10 long with sides of 2 and 4 at right angles to it, (0.5, 1) lies 5 along and 3
    // across.
    const Vector4 side = m_startSide.Scale3(1.0f - u).Add3(m_endSide.Scale3(u));
    Vector4 point = m_origin.Add3(m_edge.Scale3(u)).Add3(side.Scale3(v));
    point.w = 1.0f;
    return point;
}

Vector4 LitterPatch::Centre() const
{
    // The middle of the diagonal from the origin to the corner at (1, 1). PlacePatches compares
    // this result exactly, w included, to recognise a patch it has already placed.
    Vector4 centre = m_origin.Add3(m_edge.Add3(m_endSide).Scale3(0.5f));
    centre.w = m_origin.w;
    return centre;
}

bool LitterPatch::FromBox(const Vector4& centre, const Matrix44& axes, LitterPatch& out)
{
    // Squared lengths are enough to find the box's shortest axis, which is dropped so that the
    // patch spans the two longer ones.
    const float lengths[3] = {axes.m_rows[0].Dot3(axes.m_rows[0]), axes.m_rows[1].Dot3(axes.m_rows[1]),
                              axes.m_rows[2].Dot3(axes.m_rows[2])};
    uint32_t dropped = 0;
    if (lengths[2] < lengths[0] && lengths[2] < lengths[1])
        dropped = 2;
    else if (lengths[0] > lengths[1])
        dropped = 1;
    const uint32_t first = dropped == 0 ? 1 : 0;
    const uint32_t second = dropped == 2 ? 1 : 2;
    const Vector4 a = axes.m_rows[first];
    const Vector4 b = axes.m_rows[second];
    // The axes are half extents, so 0.4 times their product is one piece per ten square units:
    // halves of 10 and 6 make an area of 240 and 24 pieces. A product under 2.5 rounds down to
    // none, and the box gives no patch.
    const float count = std::trunc(0.4f * std::sqrt(lengths[first]) * std::sqrt(lengths[second]));
    if (!(count > 0.0f))
        return false;
    out = LitterPatch{};
    out.m_origin = centre.Subtract(a).Subtract(b);
    out.m_origin.w = 1.0f;
    out.m_startSide = a.Scale3(2.0f);
    out.m_endSide = out.m_startSide;
    out.m_edge = b.Scale3(2.0f);
    out.m_type = 0;
    // Comparing as floats first keeps a huge count from being converted to an integer that cannot
    // hold it.
    out.m_count = count < float(Litter::kMaxPieces) ? uint32_t(count) : Litter::kMaxPieces;
    return true;
}

Litter::Litter() : ChunkResource(kLitterTag) {}

Litter::~Litter() = default;

void Litter::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    // A kind list that TakeKinds refuses leaves the earlier kinds in place.
    const DataBounds data = archive.EntryBounds(entryIndex);
    TakeKinds(data.Data(), uint32_t(std::min<uint64_t>(data.Size(), 0xFFFFFFFFu)));
}

void Litter::DetachChunk()
{
    // A zero count is enough to stop placing and drawing. The entries point at the built-in kinds
    // and not into the chunk, so pieces still in the air can go on using them.
    m_kindCount = 0;
}

bool Litter::TakeKinds(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size == 0)
        return false;
    // The first byte is the number of kinds, and each byte after it picks a built-in kind: 2, 0, 1
    // gives two entries, the first with built-in 0 and the second with built-in 1.
    const uint32_t count = data[0];
    // The count byte and one byte per kind; a shorter chunk would be read past its end.
    if (count > kMaxKinds || size < count + 1)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The model id has the model table in its high half and the entry's index in its low half.
        m_kinds[i].m_model = kModelTable << 16 | i;
        m_kinds[i].m_kind = &LitterKind::BuiltIn(data[i + 1]);
    }
    m_kindCount = count;
    return true;
}

const LitterKind& Litter::KindOf(uint8_t entry) const
{
    const LitterKind* kind = entry < kMaxKinds ? m_kinds[entry].m_kind : nullptr;
    return kind != nullptr ? *kind : LitterKind::BuiltIn(0);
}

float Litter::NextRandom()
{
    // A generator set on this object comes first, then the game's; if neither exists, a local one
    // with the game's seed is used so that litter still works.
    RandomGenerator* random = m_random != nullptr ? m_random : GameRandom::Get();
    if (random == nullptr)
    {
        static RandomGenerator s_fallback(GameRandom::kSeed);
        random = &s_fallback;
    }
    return random->NextUnitFloat();
}

Vector4 Litter::PointOfInterest(const Vector4& viewer) const
{
    // Looks ahead by as far as the viewer has moved since the last placing: from a reset point at
    // x = 100 to a viewer at x = 130, the point is x = 160. Litter is thus laid where the viewer
    // is heading.
    return {viewer.x + (viewer.x - m_resetX), viewer.y, viewer.z + (viewer.z - m_resetZ), 1.0f};
}

uint32_t Litter::GetGroupsInUse() const
{
    uint32_t count = 0;
    for (const LitterGroup& group : m_groups)
        count += group.IsFree() ? 0 : 1;
    return count;
}

uint32_t Litter::GetRestingCount() const
{
    uint32_t count = 0;
    for (const LitterGroup& group : m_groups)
        count += group.IsFree() ? 0 : group.m_resting;
    return count;
}

void Litter::ResetAt(const Vector4& position)
{
    // Everything is cleared before Place runs, because Place gives up when no group is free and
    // old pieces would use up the table's room.
    m_flyingCount = 0;
    m_pieceCount = 0;
    for (LitterGroup& group : m_groups)
        group = LitterGroup{};
    m_density = 1.0f;
    m_resetX = position.x;
    m_resetZ = position.z;
    Place(position);
}

void Litter::Step(const Vector4& viewer)
{
    const GameClock* clock = GameClock::Get();
    // Without a clock the step stays 0, so each call disturbs and places.
    const uint32_t step = clock != nullptr ? uint32_t(clock->m_worldTickCount) : 0;
    if (step % kDisturbEvery == 0)
    {
        LitterDisturber disturbers[kMaxDisturbers];
        // The gatherer's answer is capped to the array's size before it is used as a count.
        const uint32_t count = m_disturbers != nullptr ? std::min(m_disturbers->Gather(disturbers, kMaxDisturbers), kMaxDisturbers) : 0;
        Disturb(disturbers, count);
    }
    // Runs after Disturb, so a piece kicked in this step also moves in it.
    MoveFlying();
    const uint32_t phase = step % kPlaceEvery;
    if (phase == kReleasePhase)
        Tidy(PointOfInterest(viewer));
    if (phase == 0)
    {
        // Place must run before the reset point moves to the viewer; otherwise the look-ahead
        // would be zero.
        Place(PointOfInterest(viewer));
        m_resetX = viewer.x;
        m_resetZ = viewer.z;
    }
}

void Litter::Disturb(const LitterDisturber* disturbers, uint32_t count)
{
    // The room left in the air is shared by all disturbers and groups. LaunchFrom lowers it
    // through the reference.
    uint32_t free = kMaxFlying - m_flyingCount;
    for (uint32_t d = 0; d < count; ++d)
    {
        for (uint16_t g = 0; g < kMaxGroups; ++g)
        {
            LitterGroup& group = m_groups[g];
            if (group.IsFree() || free == 0)
                continue;
            // The group's flat radius is tested against the full distance, height included, so a
            // disturber passing well above or below does not stir the group.
            if (group.m_radiusSquared > GroundDistanceSquared(disturbers[d].m_position, group.m_centre.x, group.m_centre.z) +
                                            (disturbers[d].m_position.y - group.m_centre.y) * (disturbers[d].m_position.y - group.m_centre.y))
                LaunchFrom(group, g, disturbers[d], free);
        }
    }
    // Launching gives a piece no speed, so this pass must follow it. It also kicks pieces that
    // were already flying. Kick replaces the velocity, so where several disturbers reach a piece
    // the last one decides.
    for (uint32_t i = 0; i < m_flyingCount; ++i)
    {
        for (uint32_t d = 0; d < count; ++d)
            Kick(m_flying[i], disturbers[d]);
    }
}

void Litter::LaunchFrom(LitterGroup& group, uint16_t groupIndex, const LitterDisturber& disturber, uint32_t& free)
{
    const float speed = disturber.m_velocity.Length3();
    LitterPiece* const first = m_pieces + group.m_first;
    // The reach grows with the disturber's speed up to the kind's limit, by the same formula as in
    // Kick, so the pieces chosen here are the ones Kick will move.
    auto outOfReach = [&](const LitterPiece& piece) {
        const LitterKind& kind = KindOf(piece.m_kind);
        const float reach = kind[LitterKind::EValue_KickRange] * std::min(speed, kind[LitterKind::EValue_MaxVehicleSpeed]);
        const Vector4 at{piece.m_x, group.GroundHeight(piece.m_x, piece.m_z), piece.m_z, 1.0f};
        return at.Subtract(disturber.m_position).Length3() > reach;
    };
    // Moves the pieces within reach to the end of the resting run, so that launching them only
    // means shortening the run.
    LitterPiece* const within = std::stable_partition(first, first + group.m_resting, outOfReach);
    const uint32_t reached = uint32_t(first + group.m_resting - within);
    const uint32_t launched = std::min(reached, free);
    for (uint32_t i = 0; i < launched; ++i)
    {
        // Takes the run's last pieces. With 10 resting, 4 within reach and room for 3, entries 7,
        // 8 and 9 take off and 7 stay resting; the fourth waits for a later disturbance.
        const LitterPiece& piece = first[group.m_resting - launched + i];
        FlyingLitter& flying = m_flying[m_flyingCount++];
        flying = FlyingLitter{};
        flying.m_position = {piece.m_x, group.GroundHeight(piece.m_x, piece.m_z), piece.m_z, 1.0f};
        flying.m_orientation = Quaternion::FromMatrix(RestingRotation(piece.m_heading));
        flying.m_group = groupIndex;
        flying.m_kind = piece.m_kind;
    }
    // The sum of resting and flying does not change here. The slots given up stay inside the
    // group's span, so each launched piece has somewhere to land.
    group.m_resting = uint16_t(group.m_resting - launched);
    group.m_flying = uint16_t(group.m_flying + launched);
    free -= launched;
}

void Litter::Kick(FlyingLitter& piece, const LitterDisturber& disturber)
{
    const LitterKind& kind = KindOf(piece.m_kind);
    const float speed = std::min(disturber.m_velocity.Length3(), kind[LitterKind::EValue_MaxVehicleSpeed]);
    const float reach = speed * kind[LitterKind::EValue_KickRange];
    Vector4 away = piece.m_position.Subtract(disturber.m_position);
    away.w = 0.0f;
    const float distance = away.Length3();
    if (!(distance < reach))
        return;
    // Nearer means stronger, with KickDepth as the least depth. At speed 2 and range 5 the reach
    // is 10: a piece 4 away gets 6 * 2 = 12, while one 9.5 away with KickDepth 1 gets 1 * 2 = 2.
    const float strength = std::max(reach - distance, kind[LitterKind::EValue_KickDepth]) * speed;
    // A piece right under the disturber has no direction away from it: it goes straight up.
    Vector4 velocity = distance > 0.0f ? away.Divide3(distance) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Lift replaces the vertical part of the direction. It already contains the strength and is
    // multiplied by it again in the next line, so upward speed grows with the square of the
    // strength and sideways speed only in proportion.
    velocity.y = NextRandom() * kind[LitterKind::EValue_KickLift] * strength;
    piece.m_velocity = velocity.Scale3(kind[LitterKind::EValue_KickSpeed] * strength);
    const float spin = kind[LitterKind::EValue_KickSpin];
    // One random turn about each axis, combined into the rotation that MovePiece applies at each
    // step.
    const Quaternion aboutX = Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f, 0.0f}, NextRandom() * spin);
    const Quaternion aboutY = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, NextRandom() * spin);
    const Quaternion aboutZ = Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, NextRandom() * spin);
    piece.m_spin = aboutX.Multiply(aboutY).Multiply(aboutZ);
}

void Litter::MoveFlying()
{
    for (uint32_t i = 0; i < m_flyingCount; ++i)
        MovePiece(m_flying[i]);
}

void Litter::MovePiece(FlyingLitter& piece)
{
    const LitterKind& kind = KindOf(piece.m_kind);
    const LitterGroup& group = m_groups[piece.m_group];
    const float ground = group.GroundHeight(piece.m_position.x, piece.m_position.z);
    // Beyond the group's circle the piece has no ground: it counts as in the air and keeps falling
    // until Tidy finds it below the plane.
    const bool outside = GroundDistanceSquared(piece.m_position, group.m_centre.x, group.m_centre.z) > group.m_radiusSquared;
    Vector4& velocity = piece.m_velocity;
    const bool inAir = outside || piece.m_position.y > ground;
    if (inAir)
    {
        velocity.y -= kGravityPerStep;
    }
    else
    {
        if (piece.m_position.y < ground)
        {
            piece.m_position.y = ground;
            // A hard enough landing bounces back with part of its speed. A softer one stops
            // falling, loses its spin and settles into the kind's pose.
            if (-velocity.y >= kind[LitterKind::EValue_BounceSpeed])
            {
                velocity.y = -velocity.y * kind[LitterKind::EValue_Bounce];
            }
            else
            {
                velocity.y = 0.0f;
                piece.m_spin = Quaternion::Identity();
                piece.m_orientation = SettledOrientation(piece.m_orientation, kind[LitterKind::EValue_RestingPose] == 1.0f);
            }
        }
        // Gives pieces on the ground an occasional hop that depends on their sideways speed, so a
        // piece that has stopped gets a hop of zero and can come to rest. The hop also replaces a
        // bounce from this same step.
        if (NextRandom() < kind[LitterKind::EValue_HopChance])
        {
            const float sideways = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
            velocity.y = sideways * kind[LitterKind::EValue_HopStrength] * kind[LitterKind::EValue_KickLift];
        }
    }
    float sideways = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    const float limit = kind[LitterKind::EValue_MaxSideSpeed];
    // Limit and damping are merged into one factor, so the direction is kept. Sideways parts 3 and
    // 4 make a speed of 5; with limit 1 and damping 0.7 the factor is 0.2 * 0.7 = 0.14.
    float scale = sideways > limit ? limit / sideways : 1.0f;
    scale *= inAir ? kind[LitterKind::EValue_AirDamping] : kind[LitterKind::EValue_GroundDamping];
    velocity.x *= scale;
    velocity.z *= scale;
    velocity.y = std::clamp(velocity.y, -kind[LitterKind::EValue_MaxDownSpeed], kind[LitterKind::EValue_MaxUpSpeed]);
    // The position moves by the final velocity of the step, which is what DrawInto relies on to
    // work back to where the piece was before.
    piece.m_position.Add3InPlace(velocity);
    piece.m_position.w = 1.0f;
    piece.m_orientation = piece.m_orientation.Multiply(piece.m_spin);
}

void Litter::RemoveFlying(uint32_t index)
{
    // Closes the gap and keeps the order. Callers that remove while looping go from the last index
    // down, so the shift moves only pieces they have already handled. The group's counters are
    // left to the caller.
    for (uint32_t i = index + 1; i < m_flyingCount; ++i)
        m_flying[i - 1] = m_flying[i];
    --m_flyingCount;
}

void Litter::ReleaseGroup(uint32_t index)
{
    LitterGroup& group = m_groups[index];
    const uint32_t first = group.m_first;
    // The span is cut to what the table holds past the group's first slot, so the copy cannot run
    // beyond the pieces in use.
    const uint32_t span = std::min<uint32_t>(group.m_span, m_pieceCount - std::min<uint32_t>(first, m_pieceCount));
    std::copy(m_pieces + first + span, m_pieces + m_pieceCount, m_pieces + first);
    m_pieceCount -= span;
    for (LitterGroup& other : m_groups)
    {
        // Groups behind the gap move down with their pieces. With runs at 0 (10 slots), 10 (5
        // slots) and 15 (8 slots), releasing the second moves the third to 10 and the piece count
        // from 23 to 18.
        if (!other.IsFree() && &other != &group && other.m_first > first)
            other.m_first = uint16_t(other.m_first - span);
    }
    // The group's pieces in flight go with it, as their index would otherwise point at an empty
    // group or at a later one in the same place.
    for (uint32_t i = m_flyingCount; i-- > 0;)
    {
        if (m_flying[i].m_group == index)
            RemoveFlying(i);
    }
    group = LitterGroup{};
}

void Litter::Tidy(const Vector4& pointOfInterest)
{
    // Distant groups go first, taking their flying pieces along, so the loop below looks only at
    // pieces whose group is still there.
    for (uint32_t g = 0; g < kMaxGroups; ++g)
    {
        if (!m_groups[g].IsFree() &&
            GroundDistanceSquared(pointOfInterest, m_groups[g].m_centre.x, m_groups[g].m_centre.z) > kReleaseDistanceSquared)
            ReleaseGroup(g);
    }
    for (uint32_t i = m_flyingCount; i-- > 0;)
    {
        FlyingLitter& piece = m_flying[i];
        LitterGroup& group = m_groups[piece.m_group];
        if (piece.m_position.y <= group.GroundHeight(piece.m_position.x, piece.m_position.z) - kFallThrough)
        {
            // A lost piece is not added back to the resting ones; its slot stays unused until the
            // group is released.
            --group.m_flying;
            RemoveFlying(i);
            continue;
        }
        const Vector4& v = piece.m_velocity;
        if (std::fabs(v.x) > kRestSpeed || std::fabs(v.y) > kRestSpeed || std::fabs(v.z) > kRestSpeed)
            continue;
        const Matrix44 rotation = Matrix44::FromQuaternionAndPosition(piece.m_orientation, piece.m_position);
        // The slot just after the resting run is free, because each flying piece of the group has
        // one left open in the span. The height is not stored, since the group's plane gives it.
        LitterPiece& resting = m_pieces[group.m_first + group.m_resting];
        resting.m_heading = FlatDirection(rotation.m_rows[2]);
        resting.m_x = piece.m_position.x;
        resting.m_z = piece.m_position.z;
        resting.m_kind = piece.m_kind;
        ++group.m_resting;
        --group.m_flying;
        RemoveFlying(i);
    }
}

uint32_t Litter::GatherEntityPatches(const Vector4& pointOfInterest, LitterPatch* out, uint32_t capacity) const
{
    ActiveEntityQuery query;
    query.m_circle.m_x = pointOfInterest.x;
    query.m_circle.m_z = pointOfInterest.z;
    // The search radius is also the distance at which Tidy releases groups, so entities found here
    // are not already due for release.
    query.m_circle.m_radius = kPatchRange;
    query.m_circle.m_entityClass = kEntityClass;
    query.m_includeStatic = true;
    LitterEntityPatchVisitor visitor(out, capacity);
    VisitEntitiesInCircle(query, visitor);
    return visitor.Count();
}

void Litter::Place(const Vector4& pointOfInterest)
{
    // With no kinds or no free group the searches below would be wasted.
    if (m_kindCount == 0 || GetGroupsInUse() == kMaxGroups)
        return;
    LitterPatch patches[kMaxGroups];
    // Entity patches first, then the strips along the roads.
    uint32_t count = GatherEntityPatches(pointOfInterest, patches, kMaxGroups);
    // Road strips take only the room the entity patches leave, and since PlacePatches drops from
    // the end when groups run short, entity patches have priority.
    count += RoadNetworkAccess::Installed().GatherLitterPatches(pointOfInterest, patches + count, kMaxGroups - count);
    PlacePatches(patches, count);
}

void Litter::PlacePatches(LitterPatch* patches, uint32_t count)
{
    if (m_kindCount == 0)
        return;
    count = std::min(count, kMaxGroups);
    uint32_t kept = 0;
    for (uint32_t p = 0; p < count; ++p)
    {
        // Heights on a patch divide by its normal's y: a patch with no area or standing on edge
        // has no ground height and is left bare.
        if (!(std::fabs(PatchNormal(patches[p]).y) >= kMinUpward))
            continue;
        const Vector4 centre = patches[p].Centre();
        // Place finds the same patches again while the viewer stays near. A group with exactly the
        // same centre means the patch is already down, and laying it again would double its
        // litter.
        const bool placed = std::any_of(std::begin(m_groups), std::end(m_groups), [&](const LitterGroup& group) {
            return group.m_centre.x == centre.x && group.m_centre.y == centre.y && group.m_centre.z == centre.z &&
                   group.m_centre.w == centre.w;
        });
        if (!placed)
            patches[kept++] = patches[p];
    }
    // From here on there are no more patches than free groups, so each kept patch finds a group
    // below.
    kept = std::min(kept, kMaxGroups - GetGroupsInUse());
    // When the piece table runs short, lower types are filled first and later ones get fewer
    // pieces or none.
    for (uint32_t type = 0; type < 4; ++type)
    {
        for (uint32_t p = 0; p < kept; ++p)
        {
            if (patches[p].m_type == type)
                Scatter(patches[p]);
        }
    }
    uint32_t next = 0;
    for (LitterGroup& group : m_groups)
    {
        if (next == kept)
            break;
        if (!group.IsFree())
            continue;
        const LitterPatch& patch = patches[next++];
        group.m_normal = PatchNormal(patch);
        // The plane's heights are the same from either face; its normal is kept facing up.
        if (group.m_normal.y < 0.0f)
            group.m_normal = group.m_normal.Negate3();
        group.m_centre = patch.Centre();
        // Half the diagonal in the ground plane, so the circle reaches the patch's far corner. An
        // edge of (8, 0, 0) and an end side of (0, 0, 6) give (4, 0, 3) and a squared radius of
        // 25.
        const Vector4 half = patch.m_edge.Add3(patch.m_endSide).Scale3(0.5f);
        group.m_radiusSquared = half.x * half.x + half.z * half.z;
        // Scatter has already written the pieces as one unbroken run, and the group takes over
        // that run with all of them resting.
        group.m_first = uint16_t(patch.m_first);
        group.m_span = uint16_t(patch.m_count);
        group.m_resting = uint16_t(patch.m_count);
        group.m_flying = 0;
    }
}

void Litter::Scatter(LitterPatch& patch)
{
    // Pieces in the air keep their slots, so the room left is what the table does not hold.
    const float wanted = std::trunc(float(patch.m_count) * m_density);
    const uint32_t room = kMaxPieces - m_pieceCount;
    // Caps the number by the room left, comparing as floats before converting; a zero, negative or
    // NaN wish gives no pieces. A count of 25 at density 0.5 makes 12.
    const uint32_t count = wanted > 0.0f ? std::min(room, wanted < float(kMaxPieces) ? uint32_t(wanted) : kMaxPieces) : 0;
    patch.m_first = m_pieceCount;
    patch.m_count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float u0 = NextRandom();
        const float v = NextRandom();
        const float mirror = patch.m_type == 3 ? NextRandom() : 1.0f;
        // Scales the random number to a kind index, so 0.7 with 3 kinds gives 2. The cap covers a
        // draw of exactly 1.
        const uint32_t kind = std::min(uint32_t(NextRandom() * float(m_kindCount)), m_kindCount - 1);
        const float heading = NextRandom() * 2.0f * std::numbers::pi_v<float>;
        // The fourth root pushes values toward 1: u0 = 0.0625 already gives 0.5. Type 1 then
        // crowds pieces toward the middle from the start, type 2 toward the middle from the end,
        // and type 3 toward the ends. For this u0 they give u = 0.25, 0.75 and 0.75.
        const float root = std::sqrt(std::sqrt(u0));
        float u = u0;
        if (patch.m_type == 1)
            u = root * 0.5f;
        else if (patch.m_type == 2)
            u = 1.0f - root * 0.5f;
        else if (patch.m_type == 3)
            u = (root + 1.0f) * 0.5f;
        // Only type 3 draws a mirror value below 1, so only its pieces are flipped, about half of
        // them, to crowd the other end as well.
        if (mirror < 0.5f)
            u = 1.0f - u;
        const Vector4 point = patch.PointAt(u, v);
        LitterPiece& piece = m_pieces[m_pieceCount++];
        piece.m_heading = {std::cos(heading), 0.0f, std::sin(heading), 0.0f};
        piece.m_x = point.x;
        piece.m_z = point.z;
        piece.m_kind = uint8_t(kind);
    }
}

void Litter::Draw(RenderView& view, const Matrix44& camera)
{
    ViewDrawOutput output(view);
    DrawInto(output, camera);
}

void Litter::DrawInto(StaticDrawOutput& output, const Matrix44& camera)
{
    // The near plane faces back toward the camera: what lies beyond it is in front.
    const Vector4 forward = camera.m_rows[2];
    const Vector4 normal{-forward.x, -forward.y, -forward.z, 0.0f};
    const Vector4 nearPoint = camera.m_rows[3].Add3(forward.Scale3(RenderView::kNearRectangleDepth));
    // A point is in front when its product with the normal is below this limit. For a camera at
    // the origin looking along +z with the near plane at 1, the limit is -1: z = 5 gives -5 and is
    // drawn, z = 0.5 gives -0.5 and is not.
    const float limit = normal.Dot3(nearPoint);
    // Leaves before the batch begins, so no batch is left open without its Flush.
    if (m_kindCount == 0)
        return;
    m_batch.Begin(output);
    for (const LitterGroup& group : m_groups)
    {
        if (group.IsFree())
            continue;
        for (uint32_t i = 0; i < group.m_resting; ++i)
        {
            const LitterPiece& piece = m_pieces[group.m_first + i];
            if (!(normal.x * piece.m_x + normal.z * piece.m_z < limit))
                continue;
            // The index is capped because a piece may have been placed under a longer kind list
            // than the one attached now. The height below is looked up through the same capped
            // entry, so it belongs to the model drawn.
            const LitterKindEntry& kind = m_kinds[std::min<uint32_t>(piece.m_kind, m_kindCount - 1)];
            Matrix44 world = RestingRotation(piece.m_heading);
            world.m_rows[3] = {piece.m_x, group.GroundHeight(piece.m_x, piece.m_z) + KindOf(uint8_t(&kind - m_kinds))[LitterKind::EValue_Height],
                               piece.m_z, 1.0f};
            m_batch.Add(world, kind.m_model, kOutsideRoomBit, 0.0f, kDrawFlags);
        }
    }
    const GameClock* clock = GameClock::Get();
    // Without a clock, pieces are drawn at their current position.
    const float fraction = clock != nullptr ? clock->m_interpolationFraction : 1.0f;
    for (uint32_t i = 0; i < m_flyingCount; ++i)
    {
        const FlyingLitter& piece = m_flying[i];
        if (!(normal.Dot3(piece.m_position) < limit))
            continue;
        const LitterKindEntry& kind = m_kinds[std::min<uint32_t>(piece.m_kind, m_kindCount - 1)];
        // Steps back along the last move to draw between two steps: at x = 10 with velocity 0.4
        // and fraction 0.25, the piece appears at 10 - 0.3 = 9.7. The rotation is not blended.
        Vector4 position = piece.m_position.Subtract(piece.m_velocity.Scale3(1.0f - fraction));
        position.y += KindOf(uint8_t(&kind - m_kinds))[LitterKind::EValue_Height];
        position.w = 1.0f;
        m_batch.Add(Matrix44::FromQuaternionAndPosition(piece.m_orientation, position), kind.m_model, kOutsideRoomBit, 0.0f,
                    kDrawFlags);
    }
    m_batch.Flush();
}

static const StaticRegistration s_litterRegistration{[] { RegisterService(&CreateOnHeap<Litter>, EWorldService_Litter); }};
