#pragma once

/// The garage's process-wide switches, read by the vehicles, the session controller, the pause
/// menu and the missions. All off at start.
class GarageFlags
{
public:
    /// Set while the garage state is current.
    static bool IsInGarage();
    static void SetInGarage(bool on);
    /// A test run of the edited vehicle is under way.
    static bool IsTestRunActive();
    static void SetTestRunActive(bool on);
    /// Set by a mission node: every price is 0 and the garage runs its tutorial.
    static bool IsTutorial();
    static void SetTutorial(bool on);
    /// The missions' second garage switch.
    static bool IsMissionSwitch();
    static void SetMissionSwitch(bool on);
    /// The turntable shows a vehicle.
    static bool IsTurntableShown();
    static void SetTurntableShown(bool on);
    /// Set when the garage is left; while set the garage exit fade holds the picture. The session
    /// controller's world step clears it.
    static bool IsFreezeCountdown();
    static void SetFreezeCountdown(bool on);
    /// Whether the world's visual effects draw (off while the garage shows).
    static bool IsWorldEffectsVisible();
    static void SetWorldEffectsVisible(bool visible);
};
