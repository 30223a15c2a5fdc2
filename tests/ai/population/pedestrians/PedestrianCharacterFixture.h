#pragma once

// Pedestrians of the manager on the game's real characters and roster (CharacterWorldTest), the
// camera at the origin looking along -z, and walkers on straight walkways along -z.
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/population/pedestrians/Pedestrian.h"
#include "ai/population/pedestrians/PedestrianManagerService.h"
#include "characters/animation/CharacterTypeTable.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <memory>

/// The camera stands at the origin looking along -z.
class PedestrianOriginCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return Matrix44::Identity(); }
    static Camera* Make() { return new PedestrianOriginCamera(); }
};

class PedestrianCharacterTest : public CharacterWorldTest
{
protected:
    static constexpr int32_t kPasserBy = CharacterTypeTable::kSecondNow;

    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        PedestrianManagerService::SetSeedSource([] { return 29u; });
        m_pedestrians = std::make_unique<PedestrianManagerService>();
        m_pedestrians->Initialise();
        m_pedestrians->SetWaitingForTraffic(false);
        SetCameraFactory(&PedestrianOriginCamera::Make);
        ASSERT_NE(CreateCamera(), nullptr);
    }
    void TearDown() override
    {
        OnFootOfficerAi::Global().Reset();
        if (GetCurrentCamera() != nullptr)
            DestroyCamera();
        SetCameraFactory(nullptr);
        m_pedestrians.reset();
        PedestrianManagerService::SetSeedSource(nullptr);
        ServiceTable[EWorldService_PedestrianManager] = nullptr;
        ServiceTable[EWorldService_GameWorld] = nullptr;
        CharacterWorldTest::TearDown();
    }

    /// A pedestrian of the given type standing at a place on a walkway along -z.
    Pedestrian* WalkerAt(const Vector4& at, int32_t type)
    {
        Character* const character = OnFoot(PedestrianManagerService::kCharacterList, at, 1.0f, type);
        EXPECT_NE(character, nullptr);
        PathShapeStraight* const shape = PathShapeStraight::Create();
        EXPECT_TRUE(shape != nullptr && shape->Initialise(Vector4{at.x, at.y, at.z + 20.0f, 1.0f},
                                                          Vector4{at.x, at.y, at.z - 20.0f, 1.0f}));
        return m_pedestrians->CreatePedestrian(character, shape, nullptr, 0.5f, true, 0.0f, false);
    }

    static Character& CharacterOf(const Pedestrian& pedestrian)
    {
        return *dynamic_cast<Character*>(pedestrian.GetCharacter());
    }

    GameWorld m_world;
    std::unique_ptr<PedestrianManagerService> m_pedestrians;
};
