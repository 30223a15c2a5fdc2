#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

class VehicleBody;

// The objects a vehicle borrows only while it needs them. Their contents belong to the part,
// pose, door and glass code; here they are only handed out and back.
struct VehiclePartSet;
struct NodePoseTable;
class DoorSwingList;
class ShapeSetCopy;
class MarkStore;
class QuadBatch;

/// The vehicle system's lending pools as a vehicle body reaches them. A take answers null when
/// the pool has none left and no less important vehicle gives one up; a return frees an object
/// that belongs to the pool and clears the reference, and does nothing otherwise.
class VehicleResourceLender
{
public:
    virtual VehiclePartSet* TakeParts(VehicleBody* requester) = 0;
    virtual void ReturnParts(VehiclePartSet*& parts) = 0;
    virtual NodePoseTable* TakeNodePoses(VehicleBody* requester) = 0;
    virtual void ReturnNodePoses(NodePoseTable*& poses) = 0;
    virtual DoorSwingList* TakeDoorSwings(VehicleBody* requester) = 0;
    virtual void ReturnDoorSwings(DoorSwingList*& swings) = 0;
    virtual ShapeSetCopy* TakeShapeSetCopy(VehicleBody* requester) = 0;
    virtual void ReturnShapeSetCopy(ShapeSetCopy*& copy) = 0;
    /// A mark store for the requester near the point (taken back from another vehicle when none is
    /// free); its contents are the taker's to clear.
    virtual MarkStore* TakeMarkStore(VehicleBody* /*requester*/, const Vector4& /*point*/) { return nullptr; }
    virtual void ReturnMarkStore(MarkStore*& store) = 0;
    /// An empty quad batch of mark group 0 (lamp covers) or 1 (windows).
    virtual QuadBatch* TakeMarkBatch(VehicleBody* /*requester*/, int32_t /*group*/, const Vector4& /*point*/)
    {
        return nullptr;
    }
    virtual void ReturnMarkBatch(QuadBatch*& batch, int32_t /*group*/) { batch = nullptr; }

protected:
    ~VehicleResourceLender() = default;
};

/// The lender of the running vehicle system, or null while none runs.
VehicleResourceLender* GetVehicleResourceLender();
/// Made the lender by the vehicle system while it lives (null: none).
void SetVehicleResourceLender(VehicleResourceLender* lender);
