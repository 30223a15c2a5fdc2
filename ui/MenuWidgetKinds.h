/*
 * Gives the widget kinds, apart from the movie frame, a fixed-size byte record inside the object,
 * which is exposed through RecordBytes and RecordCapacity and read by offset instead of through
 * named members. Widgets that show queried values also keep terminated copies of their query
 * strings, made in OnCreated, so the record has to be filled before that call. The text and list
 * widgets add state that changes while the menu runs: a scroll position for the one, items and a
 * highlighted row for the other.
 */
#pragma once

#include "ui/MenuWidget.h"

// The widget kinds other than the group.

class MenuPictureWidget final : public MenuWidget
{
public:
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    uint8_t Kind() const override { return EMenuWidgetKind_Picture; }
    uint16_t Picture() const { return ReadField<uint16_t>(m_record, 0); }

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }

private:
    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_Picture]] = {};
};

class MenuTextWidget final : public MenuWidget
{
public:
    static constexpr uint16_t kMarqueeCountdown = 15;
    // Taken off the scroll each time the wait runs out, in the units of the x offset.
    static constexpr float kMarqueeStep = 0.0025f;
    static constexpr uint32_t kMarqueeChars = 127;

    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    void Tick(int state) override;
    uint8_t Kind() const override { return EMenuWidgetKind_Text; }
    void ResetPosition(bool skip) override;
    void SetOffset(float dx, float dy) override;
    // Null while the buffer is empty, as it is after a Tick that finds the text fitting or out of
    // focus.
    const char16_t* MarqueeText() const { return m_marquee[0] != 0 ? m_marquee : nullptr; }

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }
    void FillRecordDefaults() override;
    void OnCreated() override;

private:
    MenuTextDraw BaseDraw() const;
    void ResetMarquee();

    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_Text]] = {};
    char m_formatQuery[kMenuActionBytes + 1] = {};
    char m_textQuery[kMenuActionBytes + 1] = {};
    // The visible part of the rotated text, rebuilt by Tick while the text overflows in focus,
    // with room for the terminator.
    char16_t m_marquee[kMarqueeChars + 1] = {};
    // Zero or negative, as the text moves left; a character's width is added back once it has
    // left.
    float m_scroll = 0.0f;
    uint16_t m_countdown = kMarqueeCountdown;
    // Index in the full text of the first character shown, wrapped by the text's length.
    uint32_t m_rotation = 0;
    // False until the first wait has passed; that pass sets it without moving the text.
    bool m_armed = false;
};

class MenuMovieFrameWidget final : public MenuWidget
{
public:
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    uint8_t Kind() const override { return EMenuWidgetKind_MovieFrame; }
    // The movie keeps its place: position resets and offsets are ignored.
    void ResetPosition(bool skip) override { (void)skip; }
    void SetOffset(float dx, float dy) override { (void)dx, (void)dy; }
};

class MenuBarWidget final : public MenuWidget
{
public:
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    uint8_t Kind() const override { return EMenuWidgetKind_Bar; }

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }
    void FillRecordDefaults() override;
    void OnCreated() override;

private:
    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_Bar]] = {};
    char m_query[kMenuActionBytes + 1] = {};
};

class MenuListWidget final : public MenuWidget
{
public:
    static constexpr uint32_t kMaxItems = 30;
    static constexpr uint32_t kItemChars = 63;
    using ItemCallback = void (*)(void* context, int row);

    // Takes the list out of the global chain, so that Find cannot return a dead one.
    ~MenuListWidget() override;
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    void CaptureInput(int action) override;
    bool CapturesInput() const override { return true; }
    bool MatchesName(const char* name) const override;
    uint8_t Kind() const override { return EMenuWidgetKind_List; }

    /// Adds an item (and to the linked list); false past the 30th.
    bool AddItem(const char16_t* text);
    void SetCallback(ItemCallback callback, void* context) { m_callback = callback, m_context = context; }
    // The other list is not owned. Later items and captured actions are passed on to it, so links
    // between lists must not form a ring.
    void Link(MenuListWidget* other) { m_linked = other; }
    uint32_t ItemCount() const { return m_itemCount; }
    uint32_t CurrentRow() const { return m_row; }
    uint32_t FirstShown() const { return m_first; }
    // Comes from one record byte, so at most 255; with 0 the list draws nothing.
    uint32_t VisibleRows() const { return m_record[24]; }
    /// The list of the name (first in the chain of every list), or null.
    static MenuListWidget* Find(const char* name);

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }
    void OnCreated() override;

private:
    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_List]] = {};
    char16_t m_items[kMaxItems][kItemChars + 1] = {};
    uint32_t m_itemCount = 0;
    // Row within the visible window, not an item index; the item drawn there is m_first plus this,
    // wrapped by the item count.
    uint32_t m_row = 0;
    uint32_t m_first = 0;
    MenuListWidget* m_linked = nullptr;
    ItemCallback m_callback = nullptr;
    void* m_context = nullptr;
    // Hash of the record's name, set in OnCreated and all that MatchesName compares.
    uint32_t m_hash = 0;
    MenuListWidget* m_nextInChain = nullptr;
};

class MenuIconWidget final : public MenuWidget
{
public:
    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    uint8_t Kind() const override { return EMenuWidgetKind_Icon; }

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }
    void FillRecordDefaults() override;
    void OnCreated() override;

private:
    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_Icon]] = {};
    char m_query[kMenuActionBytes + 1] = {};
};

class MenuChoiceWidget final : public MenuWidget
{
public:
    // Matches the 16-bit text ids in the record's first 24 bytes.
    static constexpr uint32_t kChoices = 12;

    void Draw(MenuDrawTarget& target, uint32_t textureGroup) override;
    uint8_t Kind() const override { return EMenuWidgetKind_Choice; }

protected:
    uint32_t RecordCapacity() const override { return sizeof(m_record); }
    uint8_t* RecordBytes() override { return m_record; }
    void FillRecordDefaults() override;
    void OnCreated() override;

private:
    uint8_t m_record[kWidgetRecordBytes[EMenuWidgetKind_Choice]] = {};
    char m_query[kMenuActionBytes + 1] = {};
};

/// Copies a 32-byte action string out of a record, terminated.
void CopyRecordAction(char* destination, const uint8_t* record, uint32_t offset);
