#pragma once

// A demo car's definition over the vehicle data services, a small physics world, a wheel-pair block
// source with a limited count and a least vehicle body, for the car dynamics' tests.
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "vehicles/dynamics/CarDynamics.h"

#include "physics/world/PhysicsBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/// Hands out at most `limit` blocks and counts what comes back.
class CountedWheelBlocks : public WheelBlockSource
{
public:
    explicit CountedWheelBlocks(int32_t limit) : m_blocks(size_t(limit)), m_taken(size_t(limit), false) {}

    WheelPairBlock* TakeDynamicsBlock() override
    {
        for (size_t i = 0; i < m_blocks.size(); ++i)
        {
            if (!m_taken[i])
            {
                m_taken[i] = true;
                return &m_blocks[i];
            }
        }
        return nullptr;
    }
    void ReturnDynamicsBlock(WheelPairBlock*& block) override
    {
        for (size_t i = 0; i < m_blocks.size(); ++i)
        {
            if (&m_blocks[i] == block && m_taken[i])
            {
                m_taken[i] = false;
                block = nullptr;
                return;
            }
        }
    }
    int32_t CountTaken() const { return int32_t(std::count(m_taken.begin(), m_taken.end(), true)); }

private:
    std::vector<WheelPairBlock> m_blocks;
    std::vector<bool> m_taken;
};

class CarDynamicsFixture : public testing::Test
{
protected:
    CarDynamicsFixture() { m_data.SetRows({DemoVehicleData::kVehicles[0]}); }

    /// The demo car, with a fifth wheel in slot 4 when asked.
    VehicleDefinition& DemoCar(bool fifthWheel = false)
    {
        VehicleModelSpec spec = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
        if (fifthWheel)
        {
            spec.m_attachPositions.push_back({0.0f, 0.0f, -2.0f, 1.0f});
            spec.m_attachAxes.push_back({1.0f, 0.0f, 0.0f, 0.0f});
            spec.m_nodes.push_back(VehicleModelNodeSpec{2, 43, 0, 0, 0, 1, -1, int32_t(spec.m_attachPositions.size() - 1),
                                                        -1, -1, 1});
        }
        return m_data.Initialise(spec);
    }

    /// A car created at the position (at rest, level) and bound to the fixture's body.
    CarDynamics& MakeCar(const Vector4& position = {0.0f, 5.0f, 0.0f, 1.0f})
    {
        VehicleDefinition& definition = DemoCar();
        m_car = std::make_unique<CarDynamics>(&m_blocks);
        EXPECT_TRUE(m_car->InitialiseAt(position, Quaternion::Identity(), &definition));
        m_body.InitialiseBare(m_car.get(), &definition);
        m_car->AttachBody(&m_body);
        return *m_car;
    }

    void StepCar(int32_t steps)
    {
        for (int32_t i = 0; i < steps; ++i)
            m_car->Step();
    }

    VehicleDataTestScope m_data;
    ScopedPhysicsWorld m_world;
    CountedWheelBlocks m_blocks{8};
    LeastVehicleBody m_body;
    std::unique_ptr<CarDynamics> m_car;
};
