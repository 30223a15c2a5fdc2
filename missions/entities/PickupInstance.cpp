/*
 * Puts a collectable down through the collectables' manager and keeps what Spawn returned as the
 * sign that one exists. Create reads the settings and may spawn at once; Activate spawns when
 * there is none, and Deactivate or the destructor removes it. The manager is given the pickup
 * itself as owner, and removal and position queries go by that owner.
 */
#include "missions/entities/PickupInstance.h"

#include "core/app/seams/CollectedPickupQuery.h"
#include "core/maths/PositionedObject.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/files/PropertyReader.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

namespace
{
CollectablesManagerService* Collectables()
{
    return GetService<CollectablesManagerService>(EWorldService_CollectablesManager);
}
} // namespace

// For example, an unrotated offset of (1, 0, 2) on an unrotated carrier at (10, 0, 5) lands at
// (11, 0, 7).
Matrix44 CarriedOffset(EntityInstance* carrier, const Matrix44& offset)
{
    const auto* const locatable =
        carrier != nullptr ? static_cast<LocatableInterface*>(carrier->QueryInterface(EInterfaceKind_Locatable))
                           : nullptr;
    if (locatable == nullptr)
        return offset;
    Matrix44 world = Matrix44::Identity();
    // A carrier without a positioned object lends its position alone, so the offset does not turn
    // with it.
    if (const PositionedObject* const positioned = QueryPositioned(*carrier))
        positioned->GetMatrix(world);
    else
        world.m_rows[3] = locatable->GetPosition();
    return Matrix44::Multiply(offset, world);
}

// A stored (1, 2, 3) becomes (-1, 2, -3), and the rotation rows stay. A second call would undo the
// first, so it must run once per read.
Matrix44 OffsetAsRead(const Matrix44& stored)
{
    Matrix44 offset = stored;
    offset.m_rows[3].x = -offset.m_rows[3].x;
    offset.m_rows[3].z = -offset.m_rows[3].z;
    return offset;
}

PickupInstance::~PickupInstance()
{
    Deactivate();
}

EntityInstance* PickupInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                       uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_pickupState = kPickupShown;
    m_matrix = ReadPlacement(block);
    uint32_t assetType = 0;
    // Read through a temporary so that a missing property leaves the type at -1.
    if (block.BindWord28("Asset Type", assetType))
        m_assetType = int32_t(assetType);
    block.BindScalar("Value", m_value);
    block.BindScalar("Respawn Time", m_respawnTime);
    block.BindActorOrNone("Attach To", m_attached);
    block.BindFlags("Flags", m_flags);
    // The carried offset is turned once here, so that every make puts the pickup at the same place.
    if (m_attached != nullptr)
        m_matrix = OffsetAsRead(m_matrix);
    // Has to follow the turn of the offset, since the spawn uses m_matrix at once.
    if ((m_flags & kFlagMakeOnCreate) != 0)
        MakeCollectable();
    return this;
}

Matrix44 PickupInstance::GetWorldMatrix() const
{
    return m_attached != nullptr ? CarriedOffset(m_attached, m_matrix) : m_matrix;
}

// Does not look for an existing collectable: a second call would overwrite the first one's handle,
// hence the test in Activate.
void PickupInstance::MakeCollectable()
{
    if (m_assetType == kKeptCollectable)
    {
        uint32_t id = 0;
        uint32_t subId = 0;
        GetUserWords(id, subId);
        const CollectedPickupQuery* const taken = CollectedPickupQuery::Get();
        if (taken != nullptr && taken->HasCollectedPickup(int32_t(id), int32_t(subId)))
            return;
    }
    if (CollectablesManagerService* const collectables = Collectables())
        m_collectable = collectables->Spawn(GetWorldMatrix(), m_assetType, m_value, m_respawnTime,
                                            (m_flags & kFlagOption) != 0, this);
}

bool PickupInstance::Activate()
{
    if (m_collectable.IsNull())
        MakeCollectable();
    return true;
}

void PickupInstance::Deactivate()
{
    if (m_collectable.IsNull())
        return;
    if (CollectablesManagerService* const collectables = Collectables())
        collectables->RemoveForOwner(this);
    // Cleared even without a manager, so that a later Activate tries a new spawn.
    m_collectable = {};
}

Vector4 PickupInstance::GetPosition() const
{
    const CollectablesManagerService* const collectables = Collectables();
    if (!m_collectable.IsNull() && collectables != nullptr)
        return collectables->GetPositionForOwner(this);
    return m_matrix.m_rows[3];
}

static const StaticRegistration s_registration{[] { RegisterEntityClass<PickupInstance, EEntityPool_Small>(); }};
