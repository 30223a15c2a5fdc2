#pragma once

#include "core/maths/Matrix44.h"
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
    /// Counts one full-detail vehicle drawing of the frame; false past the frame's allowance.
    virtual bool TakeDrawSlot() { return true; }
    /// The light at a place for lit instances: count, ambient colour and two light vectors; false
    /// (nothing written) while the mood gathers none.
    virtual bool GetVehicleLighting(const Matrix44& /*world*/, int32_t& /*count*/, Vector4& /*ambient*/,
                                    Vector4& /*lightA*/, Vector4& /*lightB*/) const
    {
        return false;
    }

protected:
    ~VehicleResourceLender() = default;
};

/// The lender of the running vehicle system, or null while none runs.
VehicleResourceLender* GetVehicleResourceLender();
/// Made the lender by the vehicle system while it lives (null: none).
void SetVehicleResourceLender(VehicleResourceLender* lender);
