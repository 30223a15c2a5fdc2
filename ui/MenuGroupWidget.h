/*
 * Declares the group widget, whose state and checked mark together choose which row of children is
 * used. Focus, blur and disabling change only the state, and DrawnRow turns it into a row index
 * for drawing, restarting, fading and input capture. The raw layout record is kept whole, and
 * action texts are read from it by byte offset. Position, flags and fade start change at run time,
 * while the flags as loaded are kept apart for Restart.
 */
#pragma once

#include "ui/MenuWidget.h"

/// A group: the focusable item of a screen (a button, an option line). It owns up to 4 rows of 8
/// children, draws the row of its state, and turns navigation inputs into events.
class MenuGroupWidget final : public MenuWidget
{
public:
    enum ELinkType : uint8_t
    {
        ELinkType_Focus = 0,
        ELinkType_Open = 1,
        ELinkType_Back = 2,
    };
    struct Link
    {
        // The default matches no ELinkType, so an unset link leads nowhere.
        uint8_t m_type = 0xFF;
        int32_t m_target = -1;
    };
    static constexpr uint8_t kFlagHideable = 1;
    static constexpr uint8_t kFlagShown = 16;

    bool Create(MenuLayoutCursor& cursor, const MenuSizeTable& sizes, MenuPageController* controller) override;
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    void Input(int action, MenuEvent& event, bool reverse) override;
    void PointerAction(int action, MenuEvent& event) override;
    void OnFocus() override { m_state = EMenuWidgetState_Focused; }
    void OnBlur() override;
    void Disable() override { m_state = EMenuWidgetState_Disabled; }
    void SetChecked(uint8_t checked) override { m_checked = checked; }
    bool HitTest(float x, float y) const override;
    int GetState() const override { return m_state; }
    void Restart(bool full, bool skip) override;
    // Deliberately empty: a group's position goes back to the layout only through Restart.
    void ResetPosition(bool skip) override { (void)skip; }
    void RestartChildren() override;
    // Replaces the position rather than adding to it.
    void SetOffset(float dx, float dy) override { m_x = dx, m_y = dy; }
    bool IsHideable() const override { return (m_groupFlags & kFlagHideable) != 0; }
    void SetShown(bool shown) override;
    bool IsShown() const override { return (m_groupFlags & kFlagShown) != 0; }
    bool IsMoving() const override { return m_moving; }
    void StopMove() override;
    void StepMove() override;
    void StartMove(float x, float y, int direction, uint16_t xSteps, uint16_t ySteps) override;
    void BeginOutro() override;
    void CaptureInput(int action) override;
    bool CapturesInput() const override;
    void PostExtraA() override;
    void PostExtraB() override;
    uint8_t Kind() const override { return EMenuWidgetKind_Group; }

    /// Fades the children of the drawn row over the track's period; true once over.
    bool FadeChildren(const AnimationRecord& record, int track, int opcode);
    /// The link of a direction (0 up, 1 down, 2 left, 3 right, 4 select).
    const Link& GetLink(int direction) const { return m_links[direction]; }
    uint32_t RowCount() const { return m_rowCount; }
    uint32_t ChildCount(uint32_t row) const { return m_childCounts[row]; }
    MenuWidget* Child(uint32_t row, uint32_t index) const { return m_children[row][index]; }
    // The checked mark wins over every state, so a checked group uses row 3 even when disabled.
    uint32_t DrawnRow() const { return m_checked != 0 ? 3u : uint32_t(m_state); }

private:
    void ApplyLink(int direction, MenuEvent& event) const;
    const char* Action(uint32_t offset) const { return reinterpret_cast<const char*>(m_record + offset); }

    MenuWidget* m_children[kMaxGroupRows][kMaxGroupRowChildren] = {};
    // Counts the children actually created; slots past the count stay null.
    uint32_t m_childCounts[kMaxGroupRows] = {};
    uint32_t m_rowCount = 0;
    // One byte longer than the record, so a text at its very end still meets a zero.
    uint8_t m_record[kGroupRecordBytes + 1] = {};
    Link m_links[5];
    // The flags as loaded, untouched by SetShown, so that Restart can bring them back.
    uint8_t m_fileFlags = 0;
    int m_state = EMenuWidgetState_Normal;
    uint8_t m_checked = 0;
    bool m_moving = false;
    float m_targetX = 0.0f;
    float m_targetY = 0.0f;
    // Distance covered by one StepMove call, never negative; the side the target lies on gives the
    // sign.
    float m_stepX = 0.0f;
    float m_stepY = 0.0f;
    int m_direction = 0;
    // Clock time at which the running fade began; negative when none is running.
    float m_fadeStart = -1.0f;
};
