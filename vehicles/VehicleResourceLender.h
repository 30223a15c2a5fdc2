#pragma once

#include "core/registry/ServiceTypes.h"

class VehicleBody;

// The objects a vehicle borrows only while it needs them. Their contents belong to the part,
// pose, door and glass code; here they are only handed out and back.
struct VehiclePartSet;
struct VehicleNodePoseTable;
struct VehicleDoorSwingList;
struct VehicleShapeSetCopy;
struct VehicleMarkStore;

/// The vehicle system's lending pools as a vehicle body reaches them. A take answers null when
/// the pool has none left and no less important vehicle gives one up; a return frees an object
/// that belongs to the pool and clears the reference, and does nothing otherwise.
class VehicleResourceLender
{
public:
    virtual VehiclePartSet* TakeParts(VehicleBody* requester) = 0;
    virtual void ReturnParts(VehiclePartSet*& parts) = 0;
    virtual VehicleNodePoseTable* TakeNodePoses(VehicleBody* requester) = 0;
    virtual void ReturnNodePoses(VehicleNodePoseTable*& poses) = 0;
    virtual VehicleDoorSwingList* TakeDoorSwings(VehicleBody* requester) = 0;
    virtual void ReturnDoorSwings(VehicleDoorSwingList*& swings) = 0;
    virtual VehicleShapeSetCopy* TakeShapeSetCopy(VehicleBody* requester) = 0;
    virtual void ReturnShapeSetCopy(VehicleShapeSetCopy*& copy) = 0;
    virtual void ReturnMarkStore(VehicleMarkStore*& store) = 0;

protected:
    ~VehicleResourceLender() = default;
};

/// The lender of the running vehicle system, or null while none runs.
VehicleResourceLender* GetVehicleResourceLender();
/// Made the lender by the vehicle system while it lives (null: none).
void SetVehicleResourceLender(VehicleResourceLender* lender);
