#pragma once

/// The low-battery notice. Once the host has reported a low battery and the boot has reached the
/// main menu, the check starts a silent profile autosave and shows the "LowBatt" screen, over the
/// open menu or on the front-end menu (waiting, tick by tick, until that menu is loaded when none
/// is open). Called every tick by the main menu, the developer menu and the session controller.
void CheckLowBattery();
/// The notice's "low_battery_ok": the notice goes back or its menu closes, and the battery report
/// and the notice are forgotten.
void DismissLowBattery();

/// The notice and the battery report forgotten, for a dismissal whose menu its caller closes.
void ForgetLowBattery();

/// The notice's process-wide bytes.
struct LowBatteryNoticeState
{
    bool m_openedOnOpenMenu = false;
    bool m_handled = false;
    /// The notice's silent autosave has been started: it is written once while the notice waits.
    bool m_autosaveStarted = false;

    static LowBatteryNoticeState& Get()
    {
        static LowBatteryNoticeState s_state;
        return s_state;
    }
};
