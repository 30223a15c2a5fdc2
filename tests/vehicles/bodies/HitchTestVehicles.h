/*
 * Supplies stand-alone vehicles for hitch tests, with answers a test can set in advance and notes
 * it can read afterwards. HitchTestBody replaces the vehicle that a special body would wrap with a
 * HitchTestVehicle, and Inner gives the test access to it. A hitch then runs through the real
 * special body while the inner vehicle grants or refuses physics, reports a velocity and collects
 * messages. Physics holds are counted: the first one makes the articulation and the last release
 * takes it apart.
 */
#pragma once

// Special bodies whose wrapped vehicle is a test vehicle with a real physics body in a small world:
// it takes physics holds by making its body the root of an articulation, as an ordinary vehicle
// does, and notes the records and messages it gets.
#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

#include <cstdint>
#include <functional>
#include <vector>

class HitchTestVehicle final : public LeastVehicleBody
{
public:
    // Set by the test.
    bool m_acquireAnswer = true;
    // Lets a hold succeed and be counted while no articulation is made, so a tower can have a hold
    // but no active body.
    bool m_keepNoActiveBody = false;
    bool m_unfreezeAnswer = true;
    uint32_t m_canBeTowedAnswer = 0;
    bool m_canBeHitched = true;
    bool m_useVelocity = false;
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    ControlRecorder* m_recorder = nullptr;
    /// Run when the handling override changes.
    std::function<void()> m_onHandlingOverride;

    // Noted.
    int32_t m_holds = 0;
    int32_t m_delayRestarts = 0;
    int32_t m_recordsApplied = 0;
    VehicleControlRecord m_lastRecord;
    VehicleBody* m_tower = nullptr;
    std::vector<VehicleMessage> m_messages;

    PhysicsBody* MainBody() const { return m_dynamics != nullptr ? m_dynamics->GetPhysicsBody() : nullptr; }

    void GetMatrix(Matrix44& out) const override
    {
        out = MainBody() != nullptr ? MainBody()->GetTransform() : Matrix44::Identity();
    }
    void GetVelocity(Vector4& out) const override
    {
        // A velocity set by the test wins over the body's own, so speed limits can be tried
        // without moving anything.
        if (m_useVelocity || MainBody() == nullptr)
            out = m_velocity;
        else
            MainBody()->CopyLinearVelocity(out);
    }
    bool AcquirePhysics() override
    {
        // A vehicle that is being towed refuses holds, because its body then belongs to the
        // tower's articulation.
        if (!m_acquireAnswer || m_tower != nullptr || MainBody() == nullptr)
            return false;
        // The count goes up for each granted hold, even if no articulation comes of it, so that
        // each successful call is matched by one ReleasePhysics.
        if (m_holds++ == 0 && !m_keepNoActiveBody)
        {
            Articulation* articulation = nullptr;
            if (CreateArticulation(*PhysicsWorld::GetCurrent(), MainBody(), articulation) == 2)
                m_activeBody = MainBody();
        }
        return true;
    }
    void ReleasePhysics() override
    {
        // A release without a hold is ignored, so the count cannot go below zero. With two holds
        // the first release only counts down and the second one removes the link.
        if (m_holds == 0 || --m_holds > 0)
            return;
        if (m_activeBody != nullptr)
            RemoveArticulationLink(m_activeBody);
        m_activeBody = nullptr;
    }
    bool Unfreeze() override { return m_unfreezeAnswer; }
    bool Freeze() override
    {
        if (MainBody() != nullptr)
            MainBody()->Freeze();
        return true;
    }
    void HandleMessage(VehicleMessage& message) override
    {
        // The copy is stored before the answer is written, so the noted message shows what the
        // sender asked and not the reply in word 1.
        m_messages.push_back(message);
        if (message.m_kind == EVehicleHitchMessage_CanBeTowed)
            message.SetWord(1, m_canBeTowedAnswer);
    }
    ControlRecorder* GetControlRecorder() const override { return m_recorder; }
    int32_t SetHandlingOverride(int32_t) override
    {
        if (m_onHandlingOverride)
            m_onHandlingOverride();
        return 0;
    }
    void ApplyControlRecord(const VehicleControlRecord& record) override
    {
        ++m_recordsApplied;
        m_lastRecord = record;
    }
    void RestartHitchDelay() override { ++m_delayRestarts; }
    // Being towed also rules out a second hitch, whatever the test has set.
    bool CanBeHitched() override { return m_canBeHitched && m_tower == nullptr; }
    bool IsHitched() const override { return m_tower != nullptr; }
    void OnHitched(VehicleBody* tower) override { m_tower = tower; }
    void OnUnhitched() override { m_tower = nullptr; }
    Vector4 GetHitchPoint() const override
    {
        // Without a definition the hitch point falls back to the vehicle's origin, with w = 1 so
        // that it transforms as a point.
        return m_definition != nullptr ? m_definition->GetHitchLocator().m_position : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    /// Messages of a kind noted so far.
    std::vector<VehicleMessage> MessagesOfKind(int32_t kind) const
    {
        std::vector<VehicleMessage> found;
        for (const VehicleMessage& message : m_messages)
            if (message.m_kind == kind)
                found.push_back(message);
        return found;
    }
};

/// A special body of class Body around a HitchTestVehicle.
template <typename Body>
class HitchTestBody final : public Body
{
public:
    // The cast is unchecked and holds because TakeWrappedVehicle below makes no other type. Use it
    // once the body has taken its wrapped vehicle.
    HitchTestVehicle& Inner() const { return *static_cast<HitchTestVehicle*>(this->GetWrapped()); }

protected:
    VehicleBody* TakeWrappedVehicle(WrappedVehicleBody::WrappedVehicleReturn& outReturn) override
    {
        // The vehicle comes from new, so the matching return function deletes it; a pool's return
        // function would not fit.
        outReturn = [](VehicleBody* wrapped) { delete wrapped; };
        return new HitchTestVehicle();
    }
};
