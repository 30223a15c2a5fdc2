#pragma once

#include "ui/MenuDrawTarget.h"
#include "ui/MenuLayoutFormat.h"
#include "ui/MenuText.h"
#include "ui/WidgetAnimator.h"

#include <cstdint>

class MenuPageController;

/// The menu actions (the front end's action numbers).
enum EMenuAction : int
{
    EMenuAction_Up = 5,
    EMenuAction_Down = 6,
    EMenuAction_Left = 7,
    EMenuAction_Right = 8,
    EMenuAction_Select = 9,
    EMenuAction_Cancel = 10,
    EMenuAction_AltCancel = 11,
    EMenuAction_Start = 12,
    EMenuAction_ExtraFirst = 13,
    EMenuAction_ExtraSecond = 14,
};
inline constexpr int kFirstMenuAction = EMenuAction_Up;
inline constexpr int kMenuActionCount = 10;

/// What an input on a widget asks of its screen.
enum EMenuEventFlag : uint32_t
{
    EMenuEventFlag_Focus = 1,     ///< move the focus to the target
    EMenuEventFlag_Open = 2,      ///< open the screen at the target
    EMenuEventFlag_Post = 4,      ///< post the action string
    EMenuEventFlag_Back = 8,      ///< go back
};

/// The record handed from the controller to a screen and back.
struct MenuEvent
{
    bool m_pointerPending = false;
    int m_pointerKind = 0;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
    uint32_t m_flags = 0;
    int32_t m_target = -1;
    char m_action[kMenuActionBytes + 1] = {};

    void SetAction(const char* action);
};

/// Widget states (only groups have one).
enum EMenuWidgetState : int
{
    EMenuWidgetState_Focused = 0,
    EMenuWidgetState_Normal = 1,
    EMenuWidgetState_Disabled = 2,
};

/// A widget of a menu screen: the base of the eight kinds. The base answers false, 0 or does
/// nothing for every operation that a kind gives.
class MenuWidget
{
public:
    virtual ~MenuWidget() = default;

    /// Reads the common header and the kind's record at the cursor; false when the layout ends first.
    virtual bool Create(MenuLayoutCursor& cursor, const MenuSizeTable& sizes, MenuPageController* controller);
    virtual void Draw(MenuDrawTarget& target, uint32_t textureGroup) { (void)target, (void)textureGroup; }
    virtual void Input(int action, MenuEvent& event, bool reverse) { (void)action, (void)event, (void)reverse; }
    virtual void PointerAction(int action, MenuEvent& event) { (void)action, (void)event; }
    virtual void OnFocus() {}
    virtual void OnBlur() {}
    virtual void Disable() {}
    virtual void SetChecked(uint8_t checked) { (void)checked; }
    virtual void GetRect(float& x, float& y, float& width, float& height) const;
    virtual bool HitTest(float x, float y) const { return (void)x, (void)y, false; }
    virtual int GetState() const { return 0; }
    virtual void Restart(bool full, bool skip) { (void)full, (void)skip; }
    virtual void ResetPosition(bool skip);
    virtual void RestartChildren() {}
    virtual void SetOffset(float dx, float dy);
    void GetPosition(float& x, float& y) const { x = m_x, y = m_y; }
    virtual bool IsHideable() const { return false; }
    virtual void SetShown(bool shown) { (void)shown; }
    virtual bool IsShown() const { return false; }
    virtual bool IsMoving() const { return false; }
    virtual void StopMove() {}
    virtual void StepMove() {}
    virtual void StartMove(float x, float y, int direction, uint16_t xSteps, uint16_t ySteps)
    {
        (void)x, (void)y, (void)direction, (void)xSteps, (void)ySteps;
    }
    virtual void Tick(int state) { (void)state; }
    virtual void BeginOutro();
    virtual void CaptureInput(int action) { (void)action; }
    virtual bool MatchesName(const char* name) const { return (void)name, false; }
    virtual bool CapturesInput() const { return false; }
    virtual void PostExtraA() {}
    virtual void PostExtraB() {}

    virtual uint8_t Kind() const = 0;
    /// The widget's position relative to its group (set when a group creates it).
    void SetLocalPosition(float x, float y) { m_localX = x, m_localY = y; }
    const MenuWidgetHeader& Header() const { return m_header; }
    WidgetAnimator* Animator() { return m_hasAnimator ? &m_animator : nullptr; }
    const WidgetAnimator* Animator() const { return m_hasAnimator ? &m_animator : nullptr; }
    /// Gives the widget an animator for its (perhaps inherited) indexes.
    void EnsureAnimator();
    void InheritAnimations(int16_t intro, int16_t outro);
    void StepAnimator()
    {
        if (m_hasAnimator)
            m_animator.Step();
    }
    bool ExitDone() const { return !m_hasAnimator || m_animator.Phase() == WidgetAnimator::EPhase_Finished; }

protected:
    /// Bytes of this kind's record read from the file (0: none), and where they go.
    virtual uint32_t RecordCapacity() const { return 0; }
    virtual uint8_t* RecordBytes() { return nullptr; }
    /// Puts the record's defaults in place before the file's bytes are copied over them.
    virtual void FillRecordDefaults() {}
    /// Called once the record is read.
    virtual void OnCreated() {}

    /// The drawn rectangle: scaled about its centre by the animator, moved by its oscillation.
    MenuRect DrawRect() const;
    /// The header colour, alpha times the animator's.
    MenuColour DrawColour() const;
    float AnimatorExtra() const { return m_hasAnimator ? m_animator.Extra() : 0.0f; }

    MenuWidgetHeader m_header;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_layoutX = 0.0f;
    float m_layoutY = 0.0f;
    float m_localX = 0.0f;
    float m_localY = 0.0f;
    uint8_t m_groupFlags = 0;
    MenuPageController* m_controller = nullptr;
    bool m_hasAnimator = false;
    WidgetAnimator m_animator;
};
