/*
 * Collects the operations that other code performs on a vehicle from outside: reading its status,
 * choosing paint, finding passengers, reaching its physics bodies and handling state messages.
 * Part records are made on demand in several of the message paths and may be missing elsewhere, so
 * the methods check for them before use. The body operations share one helper that gathers the
 * loose pieces, which are then treated together with the main body. Some reads also clear what
 * they report, so a status call is not free of side effects.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/seams/CharacterInterface.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/PackedColour.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/VehicleBodyRules.h"
#include "vehicles/bodies/VehicleStatus.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>

namespace
{
/// Node flag bit of the body parts among which the paint variant chooses.
constexpr uint32_t kPaintVariantFlag = 1u << 25;
/// The overlap query looks at this many touches at most.
constexpr int32_t kOverlapContacts = 64;
/// Part flags the messages set: hidden, never swings, never detaches.
constexpr uint32_t kPartFlagHidden = 1;
// Separate bits of a part's flag word, so each message can change one without touching the others.
constexpr uint32_t kPartFlagNeverSwings = 8;
constexpr uint32_t kPartFlagNeverDetaches = 16;
/// The class whose bodies take no part damage.
constexpr VehicleClass kNoPartDamageClass = 6;
/// Handling values whose product is a car wheel's rest compression.
constexpr int32_t kRestCompressionValueA = 3;
constexpr int32_t kRestCompressionValueB = 25;
/// The drawing drive values after the steering and the two wheel angles are the wheel drops.
constexpr int32_t kFirstWheelDrop = 3;
} // namespace

// --- Status --------------------------------------------------------------------------------------

void StandardVehicle::FillStatus(VehicleStatus& out)
{
    if (m_soundRefresh == 0)
        return;
    out.m_glassBroke = m_glassBreakStatus;
    out.m_glassCracked = m_glassCrackStatus;
    m_glassBreakStatus = 0;
    m_glassCrackStatus = 0;

    const bool sunk = m_dynamics != nullptr && m_dynamics->IsSunk();
    // The damage rewards keep a badly damaged player's car going.
    out.m_disabled = sunk || (m_badlyDamaged != 0 && !AreDamageRewardsOn()) ? 1 : 0;
    // The siren is reported only for models with the special switch, and never once the vehicle
    // has sunk.
    out.m_siren = m_definition != nullptr && m_definition->GetSpecialModelSwitch() && m_siren.m_on != 0 && !sunk ? 1 : 0;

    if (m_wrecked != 0)
    {
        // A wrecked vehicle reports its wreck on every call.
        out = VehicleStatus{};
        out.m_dynamics = DynamicsStatus{};
        out.m_dynamics.m_position = Vector4{0.0f, VehicleStatus::kWreckedHeight, 0.0f, 0.0f};
        std::fill(std::begin(out.m_dynamics.m_wheelSurfaces), std::end(out.m_dynamics.m_wheelSurfaces), 0);
        out.m_lastClosedNode = 0;
        out.m_wrecked = 1;
        return;
    }

    out.m_wrecked = 0;
    // Two bytes per wheel: the first for a flat tyre, the second for a lost wheel.
    for (int32_t wheel = 0; wheel < kWheelCount; ++wheel)
    {
        out.m_wheelBytes[wheel][0] = m_wheels[wheel].m_tyreFlat;
        out.m_wheelBytes[wheel][1] = m_wheels[wheel].m_wheelLost;
    }
    out.m_controlAux = m_controlAux;
    if (m_dynamics != nullptr)
        m_dynamics->FillStatus(out.m_dynamics);
    out.m_spare[0] = 0.0f;
    out.m_spare[1] = 0.0f;
    out.m_variation = m_variation;
    out.m_fireLevel = m_fireLevel;
    // Has to follow the dynamics' own fill, which receives the same record and could otherwise put
    // the squeal back.
    if (m_squealMuted != 0)
    {
        out.m_dynamics.m_squealLeft = 0.0f;
        out.m_dynamics.m_squealRight = 0.0f;
    }
    out.m_lastClosedNode = m_lastClosedNode;
    m_lastClosedNode = kNoNode;
    out.m_boost = m_boostOn;
    m_soundRefresh = 0;
}

// --- Paint ---------------------------------------------------------------------------------------

int32_t StandardVehicle::GetPaintVariantCount() const
{
    if (m_definition == nullptr)
        return 0;
    const VehicleModelResource& model = m_definition->GetModel();
    int32_t count = 0;
    for (uint32_t i = 0; i < model.GetNodeCount(); ++i)
    {
        const VehicleModelNode* const node = model.GetNode(int32_t(i));
        if (node != nullptr && node->m_kind == EVehicleNodeKind_BodyPart && (node->m_flags & kPaintVariantFlag) != 0)
            ++count;
    }
    return count;
}

// Wraps any value into the range of variants: with three of them 7 picks 1. With fewer than two,
// the lowest bit is kept instead, so 7 still gives 1.
void StandardVehicle::SelectPaintVariant(int32_t value)
{
    const int32_t variants = GetPaintVariantCount();
    // The unsigned casts keep a negative value from giving a negative remainder: -1 with three
    // variants picks 0.
    m_paintVariant = uint8_t(variants >= 2 ? uint32_t(value) % uint32_t(variants) : uint32_t(value) & 1u);
    ApplyPaintVariant();
}

// Sets the paint index, the tint and the variant together. The mask wraps the index and works as a
// remainder only while kPaintCount is a power of two.
void StandardVehicle::SetPaint(int32_t paint)
{
    const int32_t index = paint & (kPaintCount - 1);
    // A vehicle with a setup keeps its present tint here; its colour arrives through message 42.
    if (m_setup == nullptr && m_definition != nullptr)
    {
        const uint32_t colour = Handling().GetWord(kFirstPaintValue + index);
        m_tint = DecodePackedColour(colour);
    }
    m_paintIndex = static_cast<uint8_t>(index);
    SelectPaintVariant(index);
}

// --- Passengers ------------------------------------------------------------------------------------

CharacterInterface* StandardVehicle::GetPassenger(int32_t seat) const
{
    if (seat < 0)
        return nullptr;
    for (int32_t i = 0; i < m_passengerCount; ++i)
    {
        CharacterInterface* const character = m_passengers[i].m_character;
        if (character != nullptr && character->GetSeatType() == seat)
            return character;
    }
    return nullptr;
}

// --- Bodies -------------------------------------------------------------------------------------------

int32_t StandardVehicle::GetPieceBodies(std::span<PhysicsBody*> out) const
{
    int32_t count = 0;
    if (m_parts == nullptr)
        return 0;
    for (const VehiclePartRecord& part : m_parts->m_parts)
        if (part.m_piece != nullptr && count < int32_t(out.size()))
            out[size_t(count++)] = part.m_piece;
    return count;
}

// Applies the group to the main body and the loose pieces in one call, so that pieces hanging from
// the vehicle do not end up in a different group. Pieces made later are not covered.
void StandardVehicle::SetCollisionGroup(int32_t group)
{
    PhysicsBody* pieces[VehiclePartSet::kPartCount] = {};
    const int32_t count = GetPieceBodies(pieces);
    SetVehicleCollisionGroup(MainBody(), std::span<PhysicsBody* const>(pieces, size_t(count)), group);
}

void StandardVehicle::SetBodyFlags(uint32_t flags)
{
    PhysicsBody* pieces[VehiclePartSet::kPartCount] = {};
    const int32_t count = GetPieceBodies(pieces);
    SetVehicleBodyFlags(MainBody(), std::span<PhysicsBody* const>(pieces, size_t(count)), flags);
}

// Lists the bodies that touch the vehicle's box, scaled about its matrix. Each body appears once
// and the vehicle's own bodies are excluded. Returns the number written, at most the smaller of
// max and the size of out.
int32_t StandardVehicle::QueryOverlaps(float scale, std::span<PhysicsBody*> out, int32_t max)
{
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    const int32_t limit = std::min(max, int32_t(out.size()));
    if (world == nullptr || m_definition == nullptr || limit <= 0)
        return 0;
    // One slot more than the pieces need, for the main body. Without a main body the pieces start
    // at slot 0, and the span still fits.
    PhysicsBody* exclude[1 + VehiclePartSet::kPartCount] = {};
    int32_t excluded = 0;
    if (PhysicsBody* const main = MainBody())
        exclude[excluded++] = main;
    excluded += GetPieceBodies(std::span<PhysicsBody*>(exclude + excluded, VehiclePartSet::kPartCount));

    const Vector4 box = m_definition->GetBoxSize();
    // The query takes half sizes: a box of 2 by 1.5 by 4 with scale 1.1 gives 1.1, 0.825 and 2.2.
    const Vector4 half{box.x * scale * 0.5f, box.y * scale * 0.5f, box.z * scale * 0.5f, 0.0f};
    Matrix44 matrix;
    GetMatrix(matrix);
    QueryContact contacts[kOverlapContacts];
    const int32_t touches = world->TestBoxOverlap(matrix, exclude, excluded, half, contacts, kOverlapContacts);
    int32_t count = 0;
    for (int32_t i = 0; i < touches && count < limit; ++i)
    {
        PhysicsBody* const body = contacts[i].m_body;
        // One body can touch at several points, so those already listed are searched before
        // another is added.
        if (body == nullptr || std::find(out.begin(), out.begin() + count, body) != out.begin() + count)
            continue;
        out[size_t(count++)] = body;
    }
    return count;
}

// Gives the pose at this index, or null while no node poses are held.
void* StandardVehicle::GetDeformationRecord(int32_t index)
{
    return m_nodePoses != nullptr ? m_nodePoses->GetPose(index) : nullptr;
}

// --- Messages that touch damage, glass and paint -----------------------------------------------------

void StandardVehicle::PlacePartFromMessage(const VehicleMessage& message)
{
    const int32_t index = int32_t(message.GetWord(1));
    const float a = message.GetFloat(2);
    const float b = message.GetFloat(3);
    const int32_t state = int32_t(message.GetWord(4));
    const bool keepBody = (message.GetWord(5) & 0xFFu) != 0;
    if (index < 0 || index >= GetPartSlotCount())
        return;
    // Without part records, a message with both damages at zero is dropped whole, its state
    // included, so no records are made for an undamaged part.
    if (m_parts == nullptr && ((a == 0.0f && b == 0.0f) || !AcquireParts()))
        return;
    VehiclePartRecord& part = m_parts->m_parts[index];
    if (state != int32_t(part.m_state))
        SetPartState(index, state, nullptr, keepBody);
    // Unchanged damages need no rebuild. The class without part damage stops here too, though its
    // state change above has been made.
    if ((a == part.m_sideDamageA && b == part.m_sideDamageB) || m_definition->GetVehicleClass() == kNoPartDamageClass)
        return;
    part.m_sideDamageA = a;
    part.m_sideDamageB = b;
    // Corner damage and cracks are brought up to date after the side damages are stored, because
    // the lamps and the glass depend on them.
    UpdateCornerDamage(true);
    Matrix44 matrix;
    GetMatrix(matrix);
    RebuildAllCracks(matrix);
}

// Sets or clears one flag on the part that owns the node named in word 1. Only the low byte of
// word 2 counts, so 0x100 clears the flag. Part records are acquired if needed, unlike in message
// 4.
void StandardVehicle::SetPartFlagFromMessage(const VehicleMessage& message, uint32_t flag)
{
    const int32_t part = FindPartOfNode(int32_t(message.GetWord(1)));
    if (part < 0 || part >= GetPartSlotCount() || !AcquireParts())
        return;
    uint32_t& flags = m_parts->m_parts[part].m_flags;
    if ((message.GetWord(2) & 0xFFu) != 0)
        flags |= flag;
    else
        flags &= ~flag;
}

// Brings both the dynamics' wheels and the drawn wheel values back to rest. The dynamics are
// optional; the drawn values are reset either way.
void StandardVehicle::ResetWheelDrawing()
{
    if (m_dynamics != nullptr)
        m_dynamics->ResetWheels();
    // Steering and wheel turn drawn straight; every present wheel drawn at its rest compression,
    // the value the car dynamics' reset gives the wheels' drawing records (other dynamics draw no
    // drop).
    float rest = 0.0f;
    if (m_definition != nullptr && m_definition->GetDynamicsType() == EVehicleObjectType_CarDynamics)
        rest = Handling().GetFloat(kRestCompressionValueA) * Handling().GetFloat(kRestCompressionValueB);
    for (int32_t i = 0; i < kDriveValueCount; ++i)
    {
        // Negative for the first three values, which are therefore set to zero; value 3 belongs to
        // wheel 0.
        const int32_t wheel = i - kFirstWheelDrop;
        const bool drawn = wheel >= 0 && m_definition != nullptr && m_definition->IsWheelPresent(wheel);
        m_driveVisual[i] = drawn ? rest : 0.0f;
        // The previous value is set as well, so that no movement is left between the two.
        m_driveVisualPrev[i] = m_driveVisual[i];
    }
}

// Handles the messages that touch state, damage, glass and paint. True means that the kind belongs
// here, even if a missing object or a bad index left nothing to do; false means that the kind is
// not handled by this method. Some kinds write their answer back into the message.
bool StandardVehicle::HandleStateMessage(VehicleMessage& message)
{
    switch (message.m_kind)
    {
    case 4:
    {
        // Hides (visible 0) or shows a part; only while the part records are held.
        const int32_t part = int32_t(message.GetWord(1) & 0xFFFFu);
        // The low half of word 1 is the part slot and the high half the visibility: 0x00010005
        // shows part 5, 0x00000005 hides it. The slot cannot be negative after the mask.
        if (m_parts != nullptr && part < GetPartSlotCount())
        {
            uint32_t& flags = m_parts->m_parts[part].m_flags;
            if ((message.GetWord(1) >> 16) == 0)
                flags |= kPartFlagHidden;
            else
                flags &= ~kPartFlagHidden;
        }
        return true;
    }
    case 13:
    case 14:
        if (m_dynamics != nullptr)
            m_dynamics->SetEngineRunning(message.m_kind == 14);
        return true;
    // These three name a node rather than a part slot and share one helper, differing only in the
    // flag.
    case 34:
        SetPartFlagFromMessage(message, kPartFlagHidden);
        return true;
    case 35:
        SetPartFlagFromMessage(message, kPartFlagNeverSwings);
        return true;
    case 36:
        SetPartFlagFromMessage(message, kPartFlagNeverDetaches);
        return true;
    case 26:
        PlacePartFromMessage(message);
        return true;
    case 38:
    {
        const int32_t part = FindPartOfNode(int32_t(message.GetWord(1)));
        const uint32_t level = message.GetWord(2);
        if (part < 0 || !AcquireParts())
            return true;
        // Levels other than 1 and 2 count as 0.
        SetPartGlassLevel(part, level == 1 || level == 2 ? int32_t(level) : 0, true);
        return true;
    }
    case 42:
        if (m_setup != nullptr)
        {
            // The lowest byte is the first channel: 0x00FF8040 gives about 0.25, 0.5 and 1.0.
            // Without a setup the tint stays as it was.
            const uint32_t colour = m_setup->GetColourBytes();
            m_tint = Vector4{float(colour & 0xFFu) / 255.0f, float((colour >> 8) & 0xFFu) / 255.0f,
                             float((colour >> 16) & 0xFFu) / 255.0f, 1.0f};
        }
        return true;
    case 45:
        SelectPaintVariant(int32_t(message.GetWord(1)));
        return true;
    case 46:
        // Answers in the same word that message 45 reads, so the value can be sent back as it is.
        message.SetWord(1, m_paintVariant);
        return true;
    case 50:
        if (message.m_damageRecord != nullptr)
            FillDamageRecord(*message.m_damageRecord);
        return true;
    case 54:
        ReleaseDoorSwings();
        ReleaseDeformation();
        return true;
    case 55:
        AcquireNodePoses();
        return true;
    case 56:
        m_hitchDelay = 0.0f;
        return true;
    case 41:
        // The damage level (0 to 1) and the horn control byte.
        message.SetFloat(1, GetDamage());
        message.SetWord(2, m_controlAux > 0.0f ? 1u : 0u);
        return true;
    case 53:
        // Placed afresh: the motion before the placement is forgotten and the wheels start at rest.
        if (m_dynamics != nullptr)
        {
            m_dynamics->RefreshFromBody(false);
            m_dynamics->ResetWheels();
        }
        return true;
    case 57:
        ResetWheelDrawing();
        return true;
    default:
        return false;
    }
}
