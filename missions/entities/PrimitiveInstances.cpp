/*
 * Three mission entities built from a property block, each reading its placement and shape in
 * `Create`. The first hands enabling, disabling and interface queries on to a volume it owns. The
 * second sits on the update list while active, tests the player's position against its shape on an
 * update and switches the sound environment as the player enters and leaves. The third holds an
 * update and a draw entry while active. `Create` comes before `Activate`, because it supplies the
 * volume or shape that activation puts to work.
 */
#include "missions/entities/PrimitiveInstances.h"

#include "control/input/InputActionDomain.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/VolumeEntity.h"
#include "missions/files/PropertyReader.h"
#include "sound/GameAudioServices.h"

#include <cmath>

AttachedPrimitiveInstance::~AttachedPrimitiveInstance()
{
    // The instance owns its volume and gives it up through the `MissionArea` base, the type it was
    // created under.
    DeleteObject(static_cast<MissionArea*>(m_volume));
}

EntityInstance* AttachedPrimitiveInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/,
                                                  uint32_t userWordA, uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    EntityInstance* attached = nullptr;
    block.BindActorOrNone("Attach To", attached);
    const ShapeRecord shape = ReadShape(block);
    const Matrix44 matrix = ReadPlacement(block);
    // A second `Create` keeps the existing volume and sets it up again, so the pointer is not
    // overwritten while it still owns an object.
    if (m_volume == nullptr)
        m_volume = static_cast<VolumeEntity*>(CreateObjectOfType<MissionArea>(int(VolumeEntity::kTypeId)));
    // The arguments do not follow the letters: `m_c`, the height in
    // `DepthPrimitiveInstance::Holds`, goes in ahead of `m_b`.
    if (m_volume != nullptr)
        m_volume->Create(matrix, shape.m_a, shape.m_c, shape.m_b, 0.0f, shape.Shape(), attached);
    return this;
}

bool AttachedPrimitiveInstance::Activate()
{
    if (m_volume != nullptr)
        m_volume->Enable();
    return true;
}

void AttachedPrimitiveInstance::Deactivate()
{
    if (m_volume != nullptr)
        m_volume->Disable();
}

// Answers come from the volume, not from this object, so before `Create` has made one the result
// is null for any kind.
void* AttachedPrimitiveInstance::QueryInterface(int32_t kind)
{
    return m_volume != nullptr ? m_volume->QueryKind(kind) : nullptr;
}

DepthPrimitiveInstance::~DepthPrimitiveInstance()
{
    Deactivate();
}

EntityInstance* DepthPrimitiveInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                               uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_position = ReadPlacement(block).m_rows[3];
    m_shape = ReadShape(block);
    block.BindScalar("Depth", m_depth);
    int32_t type = 0;
    block.BindEnum("Type", type);
    // Type 1 becomes preset 0 and type 16 becomes preset 15; 0, 17 or a negative value becomes -1,
    // which `HearPlayerAt` takes as nothing to set.
    m_preset = type >= 1 && type <= 16 ? type - 1 : -1;
    return this;
}

bool DepthPrimitiveInstance::Activate()
{
    m_inside = false;
    // Guards against a second list entry when the zone is activated twice.
    if (!m_active)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
            lists->AddUpdate(this);
    }
    m_active = true;
    return true;
}

void DepthPrimitiveInstance::Deactivate()
{
    if (!m_active)
        return;
    // Once off the update list the zone can't notice the player leaving, so its sound setting has
    // to be undone here.
    if (m_inside)
    {
        if (auto* const environment = GetService<SoundEnvironment>(EService_SoundEnvironment))
            environment->RestoreDefault();
    }
    m_inside = false;
    m_active = false;
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        lists->RemoveUpdate(this);
}

// Offsets are taken along world axes, so the placement's rotation has no effect, and points on the
// boundary count as inside. Shape 1 is an upright cylinder of radius `m_a` and shape 2 a box of
// full sides `m_a` and `m_b`; both stand on the position and rise by `m_c`. With `m_c` = 4, the
// box test |dy - 2| <= 2 accepts dy from 0 to 4. Shape 3 is a sphere centred on the position.
bool DepthPrimitiveInstance::Holds(const Vector4& point) const
{
    const float dx = point.x - m_position.x;
    const float dy = point.y - m_position.y;
    const float dz = point.z - m_position.z;
    switch (m_shape.Shape())
    {
    case 1:
        return dy >= 0.0f && dy <= m_shape.m_c && dx * dx + dz * dz <= m_shape.m_a * m_shape.m_a;
    case 2:
        return std::fabs(dx) <= 0.5f * m_shape.m_a && std::fabs(dy - 0.5f * m_shape.m_c) <= 0.5f * m_shape.m_c &&
               std::fabs(dz) <= 0.5f * m_shape.m_b;
    case 3:
        return dx * dx + dy * dy + dz * dz <= m_shape.m_a * m_shape.m_a;
    default:
        return false;
    }
}

void DepthPrimitiveInstance::HearPlayerAt(const Vector4& point, SoundEnvironment& environment)
{
    const bool inside = Holds(point);
    // The preset is set again on each look inside, while the default is restored just once, on the
    // change from inside to outside.
    if (inside && m_preset >= 0)
        environment.Set(m_preset, m_depth, 0.0f, 0.0f);
    else if (!inside && m_inside)
        environment.RestoreDefault();
    m_inside = inside;
}

void DepthPrimitiveInstance::Update()
{
    CharacterInterface* const player = FindPlayerCharacter();
    auto* const environment = GetService<SoundEnvironment>(EService_SoundEnvironment);
    // A skipped look leaves `m_inside` as it was, so a departure is still noticed when both are
    // available again.
    if (player == nullptr || environment == nullptr)
        return;
    Vector4 at;
    player->GetPosition(at);
    HearPlayerAt(at, *environment);
}

PrimitiveInstance::PrimitiveInstance()
    : m_select(EInputAction_Menu_Select, GetService<SimulationActionFlags>(EService_SimulationActionFlags))
{
}

PrimitiveInstance::~PrimitiveInstance()
{
    // Takes the object off both lists before its memory goes, as they hold plain pointers to it.
    Deactivate();
}

EntityInstance* PrimitiveInstance::Create(const PropertyReader& block, uint32_t /*actorWord*/, uint32_t userWordA,
                                          uint32_t userWordB, MissionInstance* /*mission*/)
{
    KeepUserWords(userWordA, userWordB);
    m_matrix = ReadPlacement(block);
    m_shape = ReadShape(block);
    return this;
}

bool PrimitiveInstance::Activate()
{
    if (!m_active)
    {
        if (EntityUpdateLists* const lists = FindEntityUpdateLists())
        {
            lists->AddUpdate(this);
            lists->AddDraw(this);
        }
    }
    m_active = true;
    return true;
}

void PrimitiveInstance::Deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    if (EntityUpdateLists* const lists = FindEntityUpdateLists())
    {
        lists->RemoveUpdate(this);
        lists->RemoveDraw(this);
    }
}

static const StaticRegistration s_registration{[] {
    RegisterEntityClass<AttachedPrimitiveInstance, EEntityPool_Small>();
    RegisterEntityClass<DepthPrimitiveInstance, EEntityPool_Small>();
    RegisterEntityClass<PrimitiveInstance, EEntityPool_Small>();
}};
