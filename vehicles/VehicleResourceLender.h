#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

class VehicleBody;
struct PhysicsBody;

/// A detached part handed to the world's loose pieces: the model relative to its body, the body,
/// the packed model id of the part's node, its paint and glass and the two draw values.
struct DetachedPieceRecord
{
    Matrix44 m_bodyRelative = Matrix44::Identity();
    PhysicsBody* m_body = nullptr;
    uint32_t m_modelId = 0;
    Vector4 m_paintColour{1.0f, 1.0f, 1.0f, 1.0f};
    /// The glass level 0-2, or 3 for a setup with painted-over glass.
    uint32_t m_colourParameter = 0;
    /// Whether the part is breakable.
    uint8_t m_paintFlags = 0;
    float m_drawParameters[2] = {0.0f, 0.0f};
};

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

    /// An articulation of the physics world rooted at the requester's body for its hanging parts;
    /// false when none can be had.
    virtual bool CreatePartArticulation(VehicleBody* /*requester*/, PhysicsBody* /*body*/) { return false; }
    virtual void ReleasePartArticulation() {}
    /// One of the permits for hanging pieces shared by all vehicles; false when none is left.
    virtual bool TakeDetachedPiece() { return false; }
    virtual void ReturnDetachedPiece() {}
    /// Hands a detached part's body to the world's loose pieces (the oldest goes when the list is
    /// full); false when the world took nothing (the body is then still the caller's).
    virtual bool AddDetachedPiece(const DetachedPieceRecord& /*record*/) { return false; }

protected:
    ~VehicleResourceLender() = default;
};

/// The lender of the running vehicle system, or null while none runs.
VehicleResourceLender* GetVehicleResourceLender();
/// Made the lender by the vehicle system while it lives (null: none).
void SetVehicleResourceLender(VehicleResourceLender* lender);
