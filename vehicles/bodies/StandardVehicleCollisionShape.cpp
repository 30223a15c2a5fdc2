#include "vehicles/bodies/StandardVehicle.h"

#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/ShapeSetCopy.h"

// The main body's collision shape: the model's set, the vehicle's own copy of it (swinging doors,
// a crushed front or rear), a set its outer body puts on it (a coupled trailer's), or the wreck
// shell. A wreck keeps its shell whatever is asked.

namespace
{
ShapeSet* ModelShapeOf(const VehicleDefinition* definition)
{
    return definition != nullptr ? definition->GetCollisionShape() : nullptr;
}
} // namespace

bool StandardVehicle::ShowsWreckShell() const
{
    return m_wrecked != 0 && m_wreckShell != 0;
}

bool StandardVehicle::UsesSetCollisionShape() const
{
    ShapeSet* const model = ModelShapeOf(m_definition);
    const ShapeSet* const own = m_shapeSetCopy != nullptr ? m_shapeSetCopy->Resolve() : nullptr;
    return m_shapeSetInUse != nullptr && m_shapeSetInUse != model && m_shapeSetInUse != own && !ShowsWreckShell();
}

void StandardVehicle::PutCollisionShape(ShapeSet* shapeSet)
{
    if (shapeSet == nullptr)
        return;
    m_shapeSetInUse = shapeSet;
    if (PhysicsBody* const body = MainBody())
        body->SetShapeSet(shapeSet);
}

void StandardVehicle::SetCollisionShape(ShapeSet* shapeSet)
{
    if (ShowsWreckShell())
        return;
    PutCollisionShape(shapeSet != nullptr ? shapeSet : ModelShapeOf(m_definition));
}

void StandardVehicle::RestoreCollisionShape()
{
    if (ShowsWreckShell())
        return;
    PutCollisionShape(m_shapeSetCopy != nullptr ? m_shapeSetCopy->Resolve() : ModelShapeOf(m_definition));
}

// --- Borrowed shape set ---------------------------------------------------------------------------

bool StandardVehicle::AcquireShapeSetCopy()
{
    if (ShowsWreckShell())
        return false;
    if (m_shapeSetCopy != nullptr)
        return true;
    ShapeSet* const model = ModelShapeOf(m_definition);
    if (model == nullptr || m_vehicleSystem == nullptr)
        return false;
    // A set put on by the outer body stays in use; the copy waits until the vehicle goes back to
    // its own shape.
    const bool keepSetShape = UsesSetCollisionShape();
    m_shapeSetCopy = m_vehicleSystem->TakeShapeSetCopy(this);
    if (m_shapeSetCopy == nullptr)
        return false;
    m_shapeSetCopy->CopyFrom(*model);
    if (!keepSetShape)
        PutCollisionShape(m_shapeSetCopy->Resolve());
    // A fresh copy of a crushed car is crushed as the last one was.
    ApplyCrushToCopy();
    return true;
}

bool StandardVehicle::ReleaseOwnCollisionShape()
{
    if (m_shapeSetCopy == nullptr)
        return false;
    if (m_shapeSetInUse == m_shapeSetCopy->Resolve() && !ShowsWreckShell())
    {
        ShapeSet* const model = ModelShapeOf(m_definition);
        if (PhysicsBody* const body = MainBody(); body != nullptr && model != nullptr)
            body->SetShapeSet(model);
        m_shapeSetInUse = model;
    }
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnShapeSetCopy(m_shapeSetCopy);
    m_shapeSetCopy = nullptr;
    return true;
}

ShapeSet* StandardVehicle::GetOwnCollisionShape() const
{
    return m_shapeSetCopy != nullptr ? m_shapeSetCopy->Resolve() : nullptr;
}
