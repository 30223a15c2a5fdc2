#pragma once

#include "core/input/InputActionHandle.h"
#include "ui/MenuWidget.h"

/// The ten menu actions as a menu update reads them.
class MenuInputs
{
public:
    virtual ~MenuInputs() = default;
    /// The action is held (and not blocked by its domain).
    virtual bool IsActive(int action) const = 0;
    /// Its analogue value, 0 to 1.
    virtual float Value(int action) const = 0;
    /// A held action is blocked after an update, so that a press counts once.
    virtual bool IsBlocked(int action) const = 0;
    virtual void SetBlocked(int action, bool blocked) = 0;
    /// When the inputs are read, in seconds of the performance counter (0 without a platform):
    /// held inputs repeat by it, so that a press lasts as long at any frame rate.
    virtual double GetSeconds() const;
};

/// No menu input at all: nothing is ever held.
class NoMenuInputs final : public MenuInputs
{
public:
    bool IsActive(int /*action*/) const override { return false; }
    float Value(int /*action*/) const override { return 0.0f; }
    bool IsBlocked(int /*action*/) const override { return false; }
    void SetBlocked(int /*action*/, bool /*blocked*/) override {}
};

class InputContext;

/// The ten menu actions of the front end's action domain (service 119), read through an input
/// context its menu describer fills, so that whatever the player's bindings give (keys, pad or
/// joystick buttons) moves the menus.
class MenuActionInputs final : public MenuInputs
{
public:
    MenuActionInputs();
    ~MenuActionInputs() override;
    MenuActionInputs(const MenuActionInputs&) = delete;
    MenuActionInputs& operator=(const MenuActionInputs&) = delete;

    bool IsActive(int action) const override;
    float Value(int action) const override;
    bool IsBlocked(int action) const override;
    void SetBlocked(int action, bool blocked) override;
    /// The time the keyboard's state stands for (the input service's), so that a held key repeats
    /// by the time it was really held, also when several updates run between two frames.
    double GetSeconds() const override;

private:
    /// The blocked byte of a menu action; null for any other id.
    bool* BlockedOf(int action);

    /// Null when no context could be made: then no action is ever active.
    InputContext* m_context = nullptr;
    bool m_blocked[kMenuActionCount] = {};
};

/// The repeat rule of held navigation inputs, with times shared by every menu. The delays are the
/// lengths of 30, 5 and 10 updates at 120 a second, counted on the clock rather than in updates.
class MenuInputRepeat
{
public:
    static constexpr double kFirstDelay = 30.0 / 120.0;
    static constexpr double kFastDelay = 5.0 / 120.0;
    static constexpr double kSlowDelay = 10.0 / 120.0;
    static constexpr float kFastValue = 0.7f;

    /// Whether the action fires this update: a new press at once; while held with repeats on,
    /// each time its delay has run out. Repeats that came due between two updates fire one an
    /// update, each counted from the last, so that they keep to their times.
    static bool Fires(MenuInputs& inputs, int action, bool repeats);
    /// The action's press counts as seen: its repeat delay starts now.
    static void MarkPressSeen(const MenuInputs& inputs, int action);
    /// Clears every counter.
    static void Reset();
};
