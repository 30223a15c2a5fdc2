/*
 * Plays rumble through the input service and checks the motor speeds that reach a scripted pad. A
 * request picks an envelope, the next poll sends its first value, and further polls move through
 * it until it ends. The tests therefore poll a few times between cases to let the motors come to
 * rest. The vibration settings and the rumble service are global, so they are removed again before
 * the objects behind them are destroyed.
 */
#include "control/input/Rumble.h"

#include "core/input/RumblePreset.h"
#include "core/registry/ServiceTable.h"
#include "tests/core/input/InputServiceFixture.h"
#include "vehicles/VehicleRumble.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class VibrationOn final : public RumbleSettings
{
public:
    float GetVibrationStrength() const override { return m_strength; }
    float m_strength = 1.0f;
};

// Turns an envelope level from 0 to 255 into a motor speed from 0 to 65535; level 60 gives about
// 15420. The tests compare exactly, so the order of the float steps and the truncation at the end
// matter.
uint16_t Motor(int level)
{
    return uint16_t(float(level) / 255.0f * 65535.0f);
}

/// A pad on slot 1 at full vibration scale and the rumble over the real input service.
class RumbleTest : public InputServiceFixture
{
protected:
    void SetUp() override
    {
        Controllers().SetPadConnected(true);
        Start();
        // If this fails in SetUp, GoogleTest skips the test body but still runs TearDown.
        ASSERT_TRUE(m_input.SelectVibrationDevice(1));
        Poll();
        m_input.SetVibration(0, 1.0f);
        RumbleSettings::Install(&m_settings);
        m_rumble.Init(&m_input);
    }
    void TearDown() override { RumbleSettings::Install(nullptr); }

    /// The left and right motor speeds of the next poll.
    std::pair<uint16_t, uint16_t> NextMotors()
    {
        Poll();
        const std::vector<PadVibration>& sent = Controllers().PadVibrations();
        // Before the first speeds are sent the motors count as still. Otherwise the latest entry
        // is used.
        if (sent.empty())
            return {0, 0};
        return {sent.back().m_leftMotor, sent.back().m_rightMotor};
    }

    VibrationOn m_settings;
    Rumble m_rumble;
};
} // namespace

TEST_F(RumbleTest, ImpactMagnitudesPickTheEnvelopeStrictlyAboveEachThreshold)
{
    struct Case
    {
        float m_magnitude;
        uint16_t m_firstLeft;
    };
    // A magnitude exactly on a threshold falls into the weaker class: 15000.5 is heavy, 15000 is
    // medium.
    const Case cases[] = {
        {15000.5f, Motor(255)}, // heavy
        {15000.0f, Motor(200)}, // medium: thresholds are strictly above
        {7000.5f, Motor(200)},
        {7000.0f, Motor(160)}, // light
        {2000.5f, Motor(160)},
        {2000.0f, 0},          // nothing
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 30; ++i)
            Poll(); // every envelope has ended
        m_rumble.PlayImpact(0, c.m_magnitude);
        EXPECT_EQ(NextMotors().first, c.m_firstLeft) << c.m_magnitude;
    }
}

TEST_F(RumbleTest, ImpulsesStepUpAtPointOneAndPointTwoAndTheHudPulseUsesTheOtherMotor)
{
    // Unlike the impact thresholds, these belong to the stronger step: 0.0999 still gives 60,
    // while 0.1 gives 75 and 0.2 gives 90.
    const std::pair<float, uint16_t> cases[] = {{0.0f, Motor(60)}, {0.0999f, Motor(60)}, {0.1f, Motor(75)},
                                                {0.1999f, Motor(75)}, {0.2f, Motor(90)}, {3.0f, Motor(90)}};
    for (const auto& [impulse, left] : cases)
    {
        for (int i = 0; i < 4; ++i)
            Poll();
        m_rumble.PlayImpulse(0, impulse);
        EXPECT_EQ(NextMotors().first, left) << impulse;
    }

    for (int i = 0; i < 4; ++i)
        Poll();
    m_rumble.PlayHudPulse(0);
    const auto [left, right] = NextMotors();
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, Motor(255));
}

TEST_F(RumbleTest, ARestartedChannelBeginsAgainAtTheNewEnvelope)
{
    m_rumble.PlayImpact(0, 20000.0f);
    Poll();
    Poll(); // the heavy envelope is past its first two values
    m_rumble.PlayImpact(0, 3000.0f);
    // The light envelope starts with its first value, 160, and does not carry on at the position
    // the heavy one had reached.
    EXPECT_EQ(NextMotors().first, Motor(160));
}

TEST_F(RumbleTest, NothingReachesTheDeviceWithVibrationOffOrBeforeInit)
{
    m_settings.m_strength = 0.0f;
    m_rumble.PlayImpact(0, 20000.0f);
    m_rumble.PlayShakePreset(0);
    m_rumble.PlayWeaponPreset(0);
    m_rumble.Play(0, 0, Rumble::Envelope(Rumble::EEnvelope_HudPulse));
    EXPECT_EQ(NextMotors(), std::make_pair(uint16_t(0), uint16_t(0)));

    m_settings.m_strength = 1.0f;
    Rumble notStarted;
    notStarted.PlayImpact(0, 20000.0f);
    EXPECT_EQ(NextMotors(), std::make_pair(uint16_t(0), uint16_t(0)));
    notStarted.Play(0, 0, RumblePreset{}); // a null envelope plays nothing either
    EXPECT_EQ(NextMotors(), std::make_pair(uint16_t(0), uint16_t(0)));

    // The same pad and rumble respond once the strength is back, so the zeros above come from the
    // setting and from the rumble that was not initialised.
    m_rumble.PlayShakePreset(0);
    EXPECT_EQ(NextMotors().first, Motor(255));
}

TEST_F(RumbleTest, AVehiclesRumbleRequestPlaysAsAnImpulseOfTheLevelsRumble)
{
    // Without a rumble service the request goes nowhere.
    PlayVehicleRumble(0, 0.15f);
    EXPECT_EQ(NextMotors(), std::make_pair(uint16_t(0), uint16_t(0)));

    SetService<Rumble>(EService_Rumble, &m_rumble);
    PlayVehicleRumble(0, 0.15f);
    EXPECT_EQ(NextMotors().first, Motor(75)) << "the impulse envelope between 0.1 and 0.2";
    // The slot is global and TearDown does not clear it, so it is emptied before m_rumble goes
    // away.
    SetService<Rumble>(EService_Rumble, nullptr);
}
