#pragma once

// Characters on foot over the real animation services and the demo's clips, in a physics world
// whose ground is flat at height 0 unless a test puts a step in it.
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"

#include <functional>

class OnFootTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        // The demo's clips of the first era (a run without a level list takes that era).
        std::string error;
        ASSERT_TRUE(DemoAnimationData::BuildEntries(0, m_clips, error)) << error;
        ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                        ->AttachData(m_clips.m_index.data(), uint32_t(m_clips.m_index.size())));
        for (int32_t set = 0; set < 2; ++set)
            m_sets[set].AttachData(m_clips.m_sets[set].data(), uint32_t(m_clips.m_sets[set].size()));
        RayTestGround::Install(*m_physics.Get(), 0.0f);
        OnFootAnimController::ResetPlayerCounters(0, 0);
        // The physics world's ground is the only one: the static world's (which finds none here)
        // is left out, or the people's ground check would end their steps early.
        ServiceTable[EWorldService_GroundBsp] = nullptr;
    }
    void TearDown() override
    {
        m_manager.reset();
        ServiceTable[EWorldService_CharacterManager] = nullptr;
        for (AnimationClipSet& set : m_sets)
            set.DetachChunk();
        CharacterWorldTest::TearDown();
    }

    DemoAnimationData::PackageEntries m_clips;
    AnimationClipSet m_sets[2];

    Character* Person(const Vector4& at = {0.0f, 0.0f, 0.0f, 1.0f}) { return OnFoot(5, at); }
    Character* Player(const Vector4& at = {0.0f, 0.0f, 0.0f, 1.0f}) { return OnFoot(0, at, 1.0f, kPlayerType); }
    static OnFootAnimController& Controller(Character* character) { return character->GetBody().m_onFoot; }
    static int32_t Mode(Character* character) { return Controller(character).GetFullBodyMode(); }
    static int32_t Clip(Character* character) { return character->GetBody().m_clipHandles[0].m_animation; }
    static const Vector4& At(Character* character) { return character->GetBody().m_worldMatrix.m_rows[3]; }

    /// One character step of every character; `requests` runs first (the requests last one step).
    void Step(const std::function<void()>& requests = {})
    {
        if (requests)
            requests();
        Tick(4);
        m_manager->Update();
    }
    void Steps(int32_t count, const std::function<void()>& requests = {})
    {
        for (int32_t i = 0; i < count; ++i)
            Step(requests);
    }
    /// Steps until the character's mode is the one given or the count runs out; answers the steps.
    int32_t StepsUntilMode(Character* character, int32_t mode, int32_t limit,
                           const std::function<void()>& requests = {})
    {
        for (int32_t i = 1; i <= limit; ++i)
        {
            Step(requests);
            if (Mode(character) == mode)
                return i;
        }
        return -1;
    }
    static void Walk(Character* character, const Vector4& velocity)
    {
        character->SetMoveDirection(velocity, false, false);
    }
};
