#pragma once

#include "ai/pursuit/police/PoliceHelicopter.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"

/// Node tests over an AI spawn point's police helicopter: the units are made on the heap while the
/// test runs (the game makes them in the police units' pool), and the game's creator is put back.
class HelicopterNodeTest : public LogicNodeTest
{
protected:
    void SetUp() override
    {
        LogicNodeTest::SetUp();
        RegisterObjectType(&CreateOnHeap<PoliceHelicopter, PoliceUnit>, EObjectType_PoliceUnit);
    }
    void TearDown() override
    {
        m_system.reset();
        RegisterObjectType(&CreateInPool<PoliceHelicopter, EWorldPool_PoliceUnit, PoliceUnit>, EObjectType_PoliceUnit);
        LogicNodeTest::TearDown();
    }
};
