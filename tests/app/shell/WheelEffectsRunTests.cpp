// The demo game run with the player's car driven by a script through its wheel effects: pulling away
// gently (the exhaust puffs), faster (the puffs stop above 15 mph), a handbrake turn on the road
// (tyre smoke and skid strips from the rear wheels, whose marks grow), a stop, and sleep (every effect
// given back, the strips' marks kept).
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "effects/manager/PooledVisualEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr double kWheelFxSecondsPerFrame = 1.0 / 15.0;
// At 1/15 s a frame this is 100 s of game time for all the phases together.
constexpr const char* kWheelFxFrameLimit = "1500";
// Metres per second to miles per hour: the slide's starting speed of 15 m/s is about 33.6 mph,
// well past the exhaust's limit.
constexpr float kWheelFxMph = 2.23704f;

// A chain of phases that only moves forward. Drive takes the effect counts on each step, then the
// current phase sets the controls and decides whether to go on. A step that changes the phase
// still returns the old phase's controls, and the new phase takes over on the next one.
class WheelFxRunScript final : public CarDrivingScript
{
public:
    enum EPhase
    {
        EPhase_PullAway,
        EPhase_Accelerate,
        EPhase_Slide,
        EPhase_Stop,
        EPhase_Sleep,
        EPhase_Done,
    };
    static constexpr int kPullAwaySteps = 120;
    static constexpr float kSlideSpeed = 15.0f;
    static constexpr int kSlideSteps = 96;
    // Counted from the stop. A car that never falls asleep ends the run with m_slept false, so the
    // test fails on that and not on the frame limit.
    static constexpr int kSleepLimit = 900;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        const auto* const dynamics = dynamic_cast<const CarDynamics*>(car.GetDynamics());
        const auto* const effects =
            dynamic_cast<const PooledVisualEffects*>(GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        VehicleControlRecord record;
        if (dynamics == nullptr || effects == nullptr)
        {
            m_missing = true;
            m_phase = EPhase_Done;
            return record;
        }
        // Two names for one and the same manager: pools is used for the pooled effects, marks for
        // the skid strips.
        const PooledVisualEffects& pools = *effects;
        const PooledVisualEffects& marks = *effects;
        const float mph = dynamics->GetBodySpeed() * kWheelFxMph;
        // Exhausts are matched by the address of the car's own wheel effects, which is known from
        // the first step. The smokes wait for the owner noted below.
        const int exhausts = VisibleExhausts(pools, &dynamics->GetWheelEffects());
        const int strips = marks.GetLentStripCount();
        // The sliding car's smokes: it is the first to smoke, pulling away; the parked car at the kerb
        // it slides into may smoke too.
        if (m_carOwner == nullptr && pools.GetTyreSmokes().GetUsedCount() > 0)
            m_carOwner = pools.GetTyreSmokes().GetUsed(0).m_owner;
        const int smokes = LentBy(pools.GetTyreSmokes(), m_carOwner);
        m_mostStrips = std::max(m_mostStrips, strips);
        m_mostSmokes = std::max(m_mostSmokes, smokes);
        // Counting begins at 16 mph, one above the limit the test speaks of, so a puff still
        // visible just past 15 mph is not held against the car.
        if (mph > 16.0f && exhausts > 0)
            ++m_exhaustsAboveLimit;
        switch (m_phase)
        {
        case EPhase_PullAway:
            record.m_drive = 0.2f;
            // Latched, as one step with a visible puff is enough.
            m_exhaustAtStart = m_exhaustAtStart || exhausts > 0;
            if (step >= kPullAwaySteps)
                m_phase = EPhase_Accelerate;
            break;
        case EPhase_Accelerate:
            record.m_drive = 1.0f;
            if (dynamics->GetForwardSpeed() > kSlideSpeed)
            {
                m_phase = EPhase_Slide;
                m_phaseStart = step;
            }
            break;
        case EPhase_Slide:
            record.m_handbrake = 1;
            record.m_steer = 1.0f;
            // All three must hold in the same step. The strip count covers every lent strip, so
            // two in total, both found on the rear wheels, leaves none for a front wheel.
            if (strips == 2 && smokes == 2 && HoldsRearSmokeAndStrips(*dynamics))
                m_rearSmokeAndStrips = true;
            NoteStripSections(marks);
            if (step - m_phaseStart >= kSlideSteps)
                m_phase = EPhase_Stop;
            break;
        case EPhase_Stop:
            // Reverse drive together with the handbrake brings the car down to 0.05 m/s, about 0.1
            // mph, which counts as stopped.
            record.m_drive = -0.6f;
            record.m_handbrake = 1;
            if (dynamics->GetBodySpeed() < 0.05f)
            {
                m_phase = EPhase_Sleep;
                m_phaseStart = step;
                // Taken while the car is stopped but not yet seen asleep. It must be above 0, or
                // the 0 found asleep would prove nothing.
                m_lentBeforeSleep = LentByCar(pools, marks);
            }
            break;
        case EPhase_Sleep:
            record.m_handbrake = 1;
            // Any state from asleep upwards counts as sleep.
            if (dynamics->GetPhysicsState() >= VehicleDynamics::EPhysicsState_Asleep)
            {
                m_slept = true;
                m_lentAsleep = LentByCar(pools, marks);
                m_freeStripsAsleep = marks.GetFreeStripCount();
                // Reads every strip, lent or not, because by now the strips should be back in the
                // free list and their marks are what is checked.
                for (int n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
                    m_sectionsAsleep[n] = int(marks.GetStrip(n).GetSectionCount());
                m_phase = EPhase_Done;
            }
            else if (step - m_phaseStart > kSleepLimit)
            {
                m_phase = EPhase_Done;
            }
            break;
        case EPhase_Done:
            break;
        }
        return record;
    }

    // Also true after missing services or a sleep that never came, so the test checks m_missing
    // and m_slept as well.
    bool IsFinished() const override { return m_phase == EPhase_Done; }

    /// The scripted car's visible puffs (any other car with its engine running puffs too).
    static int VisibleExhausts(const PooledVisualEffects& pools, const EffectOwner* car)
    {
        // Only visible puffs count: an exhaust can be held by the car and not be shown, as
        // LentByCar still counts it then.
        int visible = 0;
        for (int i = 0; i < pools.GetExhausts().GetUsedCount(); ++i)
            if (pools.GetExhausts().GetUsed(i).m_owner == car)
                visible += pools.GetExhausts().GetUsed(i).m_effect->m_visible ? 1 : 0;
        return visible;
    }

    /// The effects the scripted car holds (the demo's other vehicles may hold their own).
    int LentByCar(const PooledVisualEffects& pools, const PooledVisualEffects& marks) const
    {
        return LentBy(pools.GetTyreSmokes(), m_carOwner) + LentBy(pools.GetLooseSurfaces(), m_carOwner) +
               LentBy(pools.GetWheelSprays(), m_carOwner) + marks.GetStripsLentTo(m_carOwner) +
               LentBy(pools.GetExhausts(), m_carOwner);
    }
    /// The section count of every lent strip when first seen lent in the slide and now.
    void NoteStripSections(const PooledVisualEffects& marks)
    {
        for (int n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
        {
            // A strip that is never lent during the slide keeps -1 in both arrays, and the test
            // uses that to leave it out.
            if (!marks.IsStripLent(n))
                continue;
            const int sections = int(marks.GetStrip(n).GetSectionCount());
            // Set once, while the last count is overwritten on each step: readings of 2, 9 and 30
            // leave 2 as the first and 30 as the last.
            if (m_firstSections[n] < 0)
                m_firstSections[n] = sections;
            m_lastSections[n] = sections;
        }
    }
    template <class Pool>
    static int LentBy(const Pool& pool, const EffectOwner* owner)
    {
        return pool.CountHeldBy(owner);
    }

    static bool HoldsRearSmokeAndStrips(const CarDynamics& dynamics)
    {
        const CarWheelEffects& effects = dynamics.GetWheelEffects();
        // Slots 1 and 3 are the rear wheels here. Each must hold both a smoke and a strip.
        for (const int slot : {1, 3})
            if (effects.GetWheel(slot).m_smoke == nullptr || effects.GetWheel(slot).m_strip == nullptr)
                return false;
        return true;
    }

    EPhase m_phase = EPhase_PullAway;
    int m_phaseStart = 0;
    bool m_missing = false;
    bool m_exhaustAtStart = false;
    int m_exhaustsAboveLimit = 0;
    int m_mostStrips = 0;
    int m_mostSmokes = 0;
    bool m_rearSmokeAndStrips = false;
    // Serves as an identity to compare holders with; the script does not look inside it.
    const EffectOwner* m_carOwner = nullptr;
    int m_lentBeforeSleep = -1;
    bool m_slept = false;
    int m_lentAsleep = -1;
    // The -1 entries are written out one by one. With a larger kSkidStrips the further entries
    // would start at 0 and pass for strips used in the slide, so these three lists have to grow
    // with it.
    int m_firstSections[PooledVisualEffects::kSkidStrips] = {-1, -1, -1, -1};
    int m_lastSections[PooledVisualEffects::kSkidStrips] = {-1, -1, -1, -1};
    int m_sectionsAsleep[PooledVisualEffects::kSkidStrips] = {-1, -1, -1, -1};
    int m_freeStripsAsleep = -1;
};
} // namespace

TEST(WheelEffectsRun, AHandbrakeSlideSmokesAndMarksFromTheRearWheelsAndSleepGivesEverythingBack)
{
    WheelFxRunScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kWheelFxFrameLimit, kWheelFxSecondsPerFrame);
    ASSERT_FALSE(script.m_missing) << "the player's car dynamics and the stand-in effects";
    // The phase is printed as its number, from 0 for pulling away to 5 for done, which tells where
    // a run that did not finish got stuck.
    ASSERT_TRUE(run.m_finished) << "driven for " << run.m_drivenSteps << " steps, phase " << int(script.m_phase);

    EXPECT_TRUE(script.m_exhaustAtStart) << "the exhaust puffs while the car pulls away";
    EXPECT_EQ(script.m_exhaustsAboveLimit, 0) << "no puffs above 15 mph";

    EXPECT_TRUE(script.m_rearSmokeAndStrips) << "two strips and two smokes, on the rear wheels";
    EXPECT_EQ(script.m_mostStrips, 2);
    EXPECT_EQ(script.m_mostSmokes, 2);

    EXPECT_GT(script.m_lentBeforeSleep, 0) << "the stopped car still holds its exhaust";
    // Asserted before the readings below, which are taken only on the step that finds the car
    // asleep.
    ASSERT_TRUE(script.m_slept);
    EXPECT_EQ(script.m_lentAsleep, 0) << "all given back once the car sleeps";

    // The slide's two strips grew their marks, and asleep both are back in the free list with every
    // section kept.
    int slideStrips = 0;
    for (int n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
    {
        if (script.m_firstSections[n] < 0)
            continue;
        ++slideStrips;
        EXPECT_GT(script.m_lastSections[n], script.m_firstSections[n]) << "strip " << n;
        // Not strictly greater: a strip may gain sections between the slide's last reading and the
        // sleep, or gain none, but it must not lose any.
        EXPECT_GE(script.m_sectionsAsleep[n], script.m_lastSections[n]) << "strip " << n;
    }
    // Also keeps the loop from passing with nothing checked, since unused strips are skipped.
    EXPECT_EQ(slideStrips, 2);
    EXPECT_EQ(script.m_freeStripsAsleep, PooledVisualEffects::kSkidStrips);
}
