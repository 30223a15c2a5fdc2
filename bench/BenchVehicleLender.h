#pragma once

// A vehicle resource lender for the vehicle benchmarks: each of up to N vehicles gets objects of
// its own (the game lends a few of each kind; a benchmark asks what N would cost).
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/VehiclePartRecord.h"

#include <cstdint>
#include <memory>
#include <new>

template <int32_t N>
class BenchVehicleLender final : public VehicleResourceLender
{
public:
    VehiclePartSet* TakeParts(VehicleBody*) override { return m_parts.Take(); }
    void ReturnParts(VehiclePartSet*& parts) override { m_parts.Return(parts); }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return m_poses.Take(); }
    void ReturnNodePoses(NodePoseTable*& poses) override { m_poses.Return(poses); }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return m_swings.Take(); }
    void ReturnDoorSwings(DoorSwingList*& swings) override { m_swings.Return(swings); }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return m_copies.Take(); }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { m_copies.Return(copy); }
    void ReturnMarkStore(MarkStore*& store) override { store = nullptr; }

private:
    /// One object per vehicle, each handed out while free.
    template <typename T>
    struct Shelf
    {
        std::unique_ptr<T[]> m_objects = std::make_unique<T[]>(N);
        bool m_used[N] = {};

        T* Take()
        {
            for (int32_t i = 0; i < N; ++i)
                if (!m_used[i])
                {
                    m_used[i] = true;
                    m_objects[i].~T();
                    return new (&m_objects[i]) T();
                }
            return nullptr;
        }
        void Return(T*& object)
        {
            for (int32_t i = 0; i < N; ++i)
                if (object == &m_objects[i])
                    m_used[i] = false;
            object = nullptr;
        }
    };

    Shelf<VehiclePartSet> m_parts;
    Shelf<NodePoseTable> m_poses;
    Shelf<DoorSwingList> m_swings;
    Shelf<ShapeSetCopy> m_copies;
};
