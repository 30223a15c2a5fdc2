/*
 * Turns a menu layout entry into screens and widgets and then runs them. AttachLayout walks the
 * file twice: CountLayout checks limits and counts objects, one memory block per kind is allocated
 * to that count, and a second pass constructs the objects in those blocks. Afterwards each Update
 * either completes a waiting screen change or lets the current screen turn input into a MenuEvent,
 * which ApplyEvent carries out. A change that is not immediate is held in m_flags until the old
 * screen's exits are done, and each change of screen ends in MakeCurrent.
 */
#include "ui/MenuPageController.h"

#include "core/app/application/DevReport.h"
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuGroupWidget.h"
#include "ui/MenuInputs.h"
#include "ui/MenuSoundLoader.h"
#include "ui/MenuWidgetKinds.h"
#include "ui/WidgetAnimator.h"

#include <algorithm>
#include <new>
#include <string>

// Shared by all controllers: while it is set, Draw puts nothing out.
bool MenuSharedState::s_teleportRunning = false;

namespace
{
template <typename T>
constexpr uint32_t SlotSize()
{
    // Rounds up to a multiple of 16, so that objects laid end to end in a block keep the alignment
    // of its start: 100 bytes become 112, and 96 stay 96.
    return uint32_t((sizeof(T) + 15) & ~size_t(15));
}

// Indexed by widget kind, with the screen at 0, so the order has to follow EMenuWidgetKind. A
// wrong size here would make neighbouring objects overlap.
constexpr uint32_t kObjectSizes[kMenuWidgetKinds + 1] = {
    SlotSize<MenuScreen>(),     SlotSize<MenuPictureWidget>(), SlotSize<MenuTextWidget>(),
    SlotSize<MenuGroupWidget>(), SlotSize<MenuMovieFrameWidget>(), SlotSize<MenuBarWidget>(),
    SlotSize<MenuListWidget>(), SlotSize<MenuIconWidget>(),    SlotSize<MenuChoiceWidget>(),
};

/// What the counting pass finds: objects per kind (0: screens).
struct LayoutCounts
{
    // Children of groups are included, because the blocks are sized by these totals.
    uint32_t m_kinds[kMenuWidgetKinds + 1] = {};
    bool m_groupMovieChild = false;
};

/// Skips one widget of a known kind (not a group) after its kind byte.
bool SkipWidget(MenuLayoutCursor& cursor, const MenuSizeTable& sizes, uint32_t kind)
{
    // KindRecord gives 0 for a movie frame, so for that kind just the header is skipped.
    return cursor.Skip(sizes.WidgetHeader()) && cursor.Skip(sizes.KindRecord(kind));
}

/// The counting pass: every screen, row and widget, bodies skipped by the table's sizes. False
/// (with the reason) when the layout leaves its entry or breaks a limit.
bool CountLayout(MenuLayoutCursor cursor, const MenuLayoutHeader& header, const MenuSizeTable& sizes, LayoutCounts& out,
                 const char*& reason)
{
    // The cursor is a copy, so the caller's stays at the first screen for the construction pass.
    // Row and widget counts can be any 32-bit number: each row and each widget uses up at least
    // one byte, so a count too large for the entry runs out of data and fails.
    for (uint32_t screen = 0; screen < header.m_screenCount; ++screen)
    {
        ++out.m_kinds[0];
        uint32_t rows = 0;
        // In these returns the comma stores the reason first and then yields false.
        if (!cursor.Skip(sizes.ScreenRecord()) || !cursor.ReadU32(rows))
            return reason = "it ends inside a screen", false;
        uint32_t widgets = 0;
        for (uint32_t row = 0; row < rows; ++row)
        {
            uint32_t count = 0;
            if (!cursor.ReadU32(count))
                return reason = "it ends inside a row", false;
            for (uint32_t i = 0; i < count; ++i)
            {
                uint8_t kind = 0;
                if (!cursor.ReadU8(kind))
                    return reason = "it ends inside a row", false;
                // An unknown kind takes up its kind byte and nothing more. AttachLayout passes
                // over it in the same way, which keeps the two passes in step.
                if (kind < 1 || kind > kMenuWidgetKinds)
                    continue;
                // Counts the widgets standing directly in the screen's rows. Children of a group
                // have their own limit, 4 rows of 8, or 32.
                if (++widgets > kMaxScreenWidgets)
                    return reason = "a screen holds more than 64 widgets", false;
                ++out.m_kinds[kind];
                if (kind != EMenuWidgetKind_Group)
                {
                    if (!SkipWidget(cursor, sizes, kind))
                        return reason = "it ends inside a widget", false;
                    continue;
                }
                // A group lies in the file as header, row count, rows of children and only then
                // its own record, so it cannot go through SkipWidget.
                uint32_t groupRows = 0;
                if (!cursor.Skip(sizes.WidgetHeader()) || !cursor.ReadU32(groupRows))
                    return reason = "it ends inside a group", false;
                if (groupRows > kMaxGroupRows)
                    return reason = "a group holds more than 4 rows", false;
                for (uint32_t groupRow = 0; groupRow < groupRows; ++groupRow)
                {
                    uint32_t children = 0;
                    if (!cursor.ReadU32(children))
                        return reason = "it ends inside a group", false;
                    if (children > kMaxGroupRowChildren)
                        return reason = "a group row holds more than 8 children", false;
                    for (uint32_t child = 0; child < children; ++child)
                    {
                        uint8_t childKind = 0;
                        if (!cursor.ReadU8(childKind))
                            return reason = "it ends inside a group", false;
                        // Groups do not nest: a child of the group kind is passed over like an
                        // unknown one.
                        if (childKind < 1 || childKind > kMenuWidgetKinds || childKind == EMenuWidgetKind_Group)
                            continue;
                        ++out.m_kinds[childKind];
                        // A movie frame inside a group is skipped by table entry 6 instead of the
                        // header size in entry 2; AttachLayout refuses a layout that has such a
                        // child while the two entries differ.
                        const bool skipped = childKind == EMenuWidgetKind_MovieFrame
                                                 ? cursor.Skip(sizes.GroupChildMovieFrame())
                                                 : SkipWidget(cursor, sizes, childKind);
                        out.m_groupMovieChild |= childKind == EMenuWidgetKind_MovieFrame;
                        if (!skipped)
                            return reason = "it ends inside a group", false;
                    }
                }
                if (!cursor.Skip(sizes.KindRecord(EMenuWidgetKind_Group)))
                    return reason = "it ends inside a group", false;
            }
        }
    }
    return true;
}
}

MenuPageController::MenuPageController() : ChunkResource(kMenuLayoutTag)
{
    // The slot sizes are set once and FreeLayout leaves them alone, so they hold for each later
    // layout.
    for (uint32_t kind = 0; kind <= kMenuWidgetKinds; ++kind)
        m_blocks[kind].m_objectSize = kObjectSizes[kind];
}

MenuPageController::~MenuPageController()
{
    FreeLayout();
}

void MenuPageController::AttachChunkWithArgument(uint32_t argument, const ChunkArchive& archive, uint32_t entryIndex)
{
    const uint8_t* const data = archive.EntryData(entryIndex);
    // An entry without data gets size 0 and is refused as shorter than its header. The argument
    // becomes the texture group under which the menu's pictures are drawn.
    if (!AttachLayout(data, data != nullptr ? archive.EntrySize(entryIndex) : 0, argument))
        ReportLoadedEntry(entryIndex, kMenuLayoutTag, (std::string("a menu layout refused: ") + m_refusal).c_str());
    else if (m_refusedDurations > 0)
        ReportLoadedEntry(entryIndex, kMenuLayoutTag,
                          (std::to_string(m_refusedDurations) +
                           " animation tracks of a menu layout have a duration that is not a time of one menu "
                           "update or more: they do not run")
                              .c_str());
}

// Without the argument there is no texture group, and no layout is built.
void MenuPageController::AttachChunk(const ChunkArchive& /*archive*/, uint32_t /*entryIndex*/) {}

void MenuPageController::DetachChunk()
{
    FreeLayout();
}

void MenuPageController::SetZoneLoan(bool fromLoan)
{
    // Takes effect at the next AttachLayout; storage already allocated stays where it is.
    m_flags = fromLoan ? uint16_t(m_flags | EFlag_ZoneLoan) : uint16_t(m_flags & ~EFlag_ZoneLoan);
}

bool MenuPageController::ReadsFromLoan() const
{
    // AttachLayout asks for all blocks with the same loan flag, and an accepted layout has at
    // least one screen, so the screens' block and the animations are the ones looked at.
    return m_animationMemory.FromLoan() || m_blocks[0].m_memory.FromLoan();
}

// Builds the whole layout, or leaves the controller empty with m_refusal set. A previous layout is
// destroyed first, so pointers to its screens and widgets end here. Later checks run only while
// reason is null, so the first failure is the one reported, and all failures meet at one exit near
// the end.
bool MenuPageController::AttachLayout(const uint8_t* data, uint32_t size, uint32_t textureGroup)
{
    FreeLayout();
    const char* reason = nullptr;
    MenuLayoutCursor cursor(data, data != nullptr ? size : 0);
    uint8_t bytes[kMenuLayoutHeaderBytes] = {};
    MenuLayoutHeader header;
    MenuSizeTable sizes;
    LayoutCounts counts;
    if (!cursor.ReadClamped(bytes, kMenuLayoutHeaderBytes, kMenuLayoutHeaderBytes))
        reason = "it is shorter than its header";
    else
    {
        header.m_screenCount = bytes[2];
        header.m_firstScreen = bytes[3];
        header.m_gated = ReadField<uint16_t>(bytes, 4) == 1;
        header.m_animationCount = ReadField<uint16_t>(bytes, 6);
        header.m_designWidth = ReadField<uint16_t>(bytes, 8);
        header.m_designHeight = ReadField<uint16_t>(bytes, 10);
        // The first-screen test also refuses a layout without screens, since 0 >= 0.
        if (header.m_screenCount > kMaxMenuScreens)
            reason = "it holds more than 64 screens";
        else if (header.m_firstScreen >= header.m_screenCount)
            reason = "its first screen is not one of its screens";
        else if (header.m_designWidth == 0 || header.m_designHeight == 0)
            reason = "its design size is 0";
    }
    // At most 65535 * 20 = 1310700, so the product cannot overflow.
    const uint32_t animationBytes = uint32_t(header.m_animationCount) * kAnimationRecordBytes;
    // Taken before the skip, because the records are read from this address later, once the rest
    // of the layout has been checked.
    const uint8_t* const animations = data + cursor.Position();
    if (reason == nullptr && (!cursor.Skip(animationBytes) ||
                              !cursor.ReadClamped(sizes.m_sizes, sizeof(sizes.m_sizes), sizeof(sizes.m_sizes))))
        reason = "it ends inside its animations or size table";
    if (reason == nullptr && !CountLayout(cursor, header, sizes, counts, reason))
        reason = reason != nullptr ? reason : "it does not read";
    if (reason == nullptr && counts.m_groupMovieChild && sizes.m_sizes[6] != sizes.m_sizes[2])
        reason = "its two passes disagree (a group's movie frame is skipped by another size than a header)";

    const bool fromLoan = (m_flags & EFlag_ZoneLoan) != 0;
    if (reason == nullptr)
    {
        // One block per kind, sized by the counting pass.
        for (uint32_t kind = 0; kind <= kMenuWidgetKinds && reason == nullptr; ++kind)
        {
            KindBlock& block = m_blocks[kind];
            // The block does not grow after this, so the pointers kept to screens and widgets hold
            // until FreeLayout.
            block.m_capacity = counts.m_kinds[kind];
            block.m_used = 0;
            if (!block.m_memory.Allocate(block.m_capacity * block.m_objectSize, fromLoan))
                reason = "its storage cannot be had";
        }
        if (reason == nullptr && !m_animationMemory.Allocate(uint32_t(header.m_animationCount) * sizeof(AnimationRecord), fromLoan))
            reason = "its storage cannot be had";
    }
    if (reason == nullptr)
    {
        AnimationRecord* const records = reinterpret_cast<AnimationRecord*>(m_animationMemory.Data());
        for (uint32_t i = 0; i < header.m_animationCount; ++i)
        {
            const uint8_t* const record = animations + i * kAnimationRecordBytes;
            // ReadField copies bytes, so the records need no alignment in the file. Each pair
            // gives track 0 first, then track 1.
            new (&records[i]) AnimationRecord{{ReadField<int16_t>(record, 0), ReadField<int16_t>(record, 2)},
                                              {ReadField<float>(record, 4), ReadField<float>(record, 8)},
                                              {ReadField<float>(record, 12), ReadField<float>(record, 16)}};
            m_refusedDurations += WidgetAnimator::RefuseUnplayableDurations(records[i]);
        }
        // These fields are filled before the construction pass, because Create is handed this
        // controller and can ask it for animation records.
        m_animations = records;
        m_animationCount = header.m_animationCount;
        m_designWidth = float(header.m_designWidth);
        m_designHeight = float(header.m_designHeight);
        // Kept in 8 bits, which the groups handed out by MenuManager, 36 to 39, fit.
        m_textureGroup = uint8_t(textureGroup);
        m_flags = uint16_t((m_flags & EFlag_ZoneLoan) | (header.m_gated ? EFlag_Gated : 0));

        // The construction pass.
        for (uint32_t screenIndex = 0; screenIndex < header.m_screenCount && reason == nullptr; ++screenIndex)
        {
            // Screens are stored in file order, so a place in m_screens is the number that the
            // header's first screen and an event's target refer to.
            MenuScreen* const screen = NewScreen();
            uint32_t rows = 0;
            if (screen == nullptr || !screen->Record().Read(cursor, sizes.ScreenRecord()) || !cursor.ReadU32(rows))
            {
                reason = "its construction pass disagrees with its counting pass";
                break;
            }
            for (uint32_t row = 0; row < rows && reason == nullptr; ++row)
            {
                uint32_t count = 0;
                if (!cursor.ReadU32(count))
                    reason = "its construction pass disagrees with its counting pass";
                for (uint32_t i = 0; i < count && reason == nullptr; ++i)
                {
                    uint8_t kind = 0;
                    if (!cursor.ReadU8(kind))
                        reason = "its construction pass disagrees with its counting pass";
                    else if (kind >= 1 && kind <= kMenuWidgetKinds)
                    {
                        MenuWidget* const widget = NewWidget(kind);
                        // Create has to move the cursor exactly as far as CountLayout moved for
                        // the same widget, otherwise the next kind byte is read from the wrong
                        // place. Whoever changes how a widget reads its record must keep both
                        // passes equal.
                        if (widget == nullptr || !widget->Create(cursor, sizes, this) || !screen->AddWidget(widget))
                            reason = "its construction pass disagrees with its counting pass";
                    }
                }
            }
        }
    }
    // m_used counts the slots handed out, so FreeLayout destroys just the objects built so far.
    // The stored reason also tells MenuManager that this failure has been reported.
    if (reason != nullptr)
    {
        TAMSOL_DEV_REPORT("a menu layout is refused: %s; the menu has no screens\n", reason);
        FreeLayout();
        m_refusal = reason;
        return false;
    }
    m_sizes = sizes;
    m_refusal = "";
    // The first screen is only chosen here; Enter starts it when the page is given this
    // controller.
    m_current = header.m_firstScreen;
    m_pending = m_current;
    return true;
}

// Returns the controller to its empty state. A second call finds m_used at 0 and destroys nothing.
void MenuPageController::FreeLayout()
{
    // Widgets first (groups point at their children, lists sit in the chain of lists), then screens.
    for (uint32_t kind = kMenuWidgetKinds; kind >= 1; --kind)
    {
        KindBlock& block = m_blocks[kind];
        // Objects made with placement new need their destructors called by hand. Each slot is
        // addressed as a MenuWidget, so a widget class must have that base at the start of the
        // object and a virtual destructor.
        for (uint32_t i = 0; i < block.m_used; ++i)
            reinterpret_cast<MenuWidget*>(block.m_memory.Data() + i * block.m_objectSize)->~MenuWidget();
    }
    for (uint32_t i = 0; i < m_blocks[0].m_used; ++i)
        reinterpret_cast<MenuScreen*>(m_blocks[0].m_memory.Data() + i * m_blocks[0].m_objectSize)->~MenuScreen();
    for (KindBlock& block : m_blocks)
    {
        block.m_memory.Release();
        block.m_capacity = block.m_used = 0;
    }
    m_animationMemory.Release();
    m_animations = nullptr;
    m_animationCount = 0;
    m_refusedDurations = 0;
    m_screenCount = 0;
    m_historyCount = 0;
    m_current = m_pending = 0;
    m_textureGroup = kUnattachedGroup;
    // The loan choice has to survive: MenuManager sets it before the load, and AttachLayout begins
    // with this method.
    m_flags = uint16_t(m_flags & EFlag_ZoneLoan);
}

MenuScreen* MenuPageController::NewScreen()
{
    KindBlock& block = m_blocks[0];
    // Null means more screens than were counted; AttachLayout then gives the layout up.
    if (block.m_used >= block.m_capacity || m_screenCount >= kMaxMenuScreens)
        return nullptr;
    MenuScreen* const screen = new (block.m_memory.Data() + block.m_used++ * block.m_objectSize) MenuScreen(this);
    m_screens[m_screenCount++] = screen;
    return screen;
}

MenuWidget* MenuPageController::NewWidget(uint32_t kind)
{
    if (kind < 1 || kind > kMenuWidgetKinds)
        return nullptr;
    KindBlock& block = m_blocks[kind];
    // A full block gives null and does not grow. AttachLayout takes that as its two passes
    // disagreeing.
    if (block.m_used >= block.m_capacity)
        return nullptr;
    void* const memory = block.m_memory.Data() + block.m_used++ * block.m_objectSize;
    switch (kind)
    {
    case EMenuWidgetKind_Picture: return new (memory) MenuPictureWidget();
    case EMenuWidgetKind_Text: return new (memory) MenuTextWidget();
    case EMenuWidgetKind_Group: return new (memory) MenuGroupWidget();
    case EMenuWidgetKind_MovieFrame: return new (memory) MenuMovieFrameWidget();
    case EMenuWidgetKind_Bar: return new (memory) MenuBarWidget();
    case EMenuWidgetKind_List: return new (memory) MenuListWidget();
    case EMenuWidgetKind_Icon: return new (memory) MenuIconWidget();
    default: return new (memory) MenuChoiceWidget();
    }
}

const AnimationRecord* MenuPageController::GetAnimationRecord(uint32_t index) const
{
    // An index past the end gives null, so callers must be ready for a missing record.
    return index < m_animationCount ? &m_animations[index] : nullptr;
}

void MenuPageController::StorePointerEvent(int kind, float x, float y)
{
    // Room for one event: a newer one overwrites an older one that Update has not yet taken. The
    // position stays after that, because Draw puts the cursor there.
    m_pointerPending = true;
    m_pointerKind = kind;
    m_pointerX = x;
    m_pointerY = y;
}

void MenuPageController::PlaySound(int index) const
{
    if (MenuSoundLoader* sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader))
        sounds->PlaySound(index, false);
}

void MenuPageController::PlayAnimationSound(int sound) const
{
    MenuSoundLoader* const sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader);
    // Plays directly on the loader's output, from the bank slot in its header. A missing output, a
    // negative slot or a negative sound means silence.
    if (sounds != nullptr && sounds->Output() != nullptr && sounds->Header().m_bankSlot >= 0 && sound >= 0)
        (void)sounds->Output()->Play(sounds->Header().m_bankSlot, sound, false);
}

int32_t MenuPageController::GetFocus() const
{
    const MenuScreen* const screen = CurrentScreen();
    return screen != nullptr ? screen->Focus() : 0;
}

const char* MenuPageController::GetScreenName() const
{
    const MenuScreen* const screen = CurrentScreen();
    return screen != nullptr ? screen->Name() : "";
}

int32_t MenuPageController::FindScreen(const char* name) const
{
    for (uint32_t i = 0; i < m_screenCount; ++i)
    {
        // If two screens match the name, the one earlier in the file wins.
        if (ScreenNameMatches(m_screens[i]->Name(), name))
            return int32_t(i);
    }
    return -1;
}

void MenuPageController::PushHistory(uint32_t index)
{
    // With all 32 entries in use, entries 1 to 31 move down to 0 to 30, the count drops to 31 and
    // the new index goes in at 31.
    if (m_historyCount == kMaxMenuHistory)
    {
        // The oldest entry makes room.
        std::copy(m_history + 1, m_history + kMaxMenuHistory, m_history);
        --m_historyCount;
    }
    m_history[m_historyCount++] = index;
}

bool MenuPageController::GateAccepts() const
{
    // An ungated layout and a missing handler both count as accepted; only a handler that is
    // present can hold the current screen back.
    if (!(m_flags & EFlag_Gated))
        return true;
    DefaultMenuHandler* const gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler);
    return gate == nullptr || gate->MayShow(GetScreenName());
}

// The index must be below m_screenCount, as the screen is used without a null test. Forward
// changes pass full as true and keepFocus as false; going back passes the opposite, so the earlier
// screen returns with its focus.
void MenuPageController::MakeCurrent(uint32_t index, bool full, bool skip, bool keepFocus)
{
    m_current = index;
    MenuScreen* const screen = CurrentScreen();
    screen->Restart(full, skip);
    screen->Enter(keepFocus, (m_flags & EFlag_Gated) != 0);
}

void MenuPageController::Enter()
{
    // A change that was still waiting when the menu was closed is dropped. The current screen and
    // the history are kept, so a menu opened again starts on the screen where it was left.
    m_flags = uint16_t(m_flags & ~(EFlag_Switched | EFlag_ForwardWaits | EFlag_BackWaits));
    if (CurrentScreen() != nullptr)
        MakeCurrent(m_current, true, false, false);
}

// A change without a way back: the history is emptied, and the old screen is replaced at once
// without a call to its Leave. An unknown name changes nothing.
bool MenuPageController::SwitchToScreen(const char* name)
{
    const int32_t index = CurrentScreen() != nullptr ? FindScreen(name) : -1;
    if (index < 0)
        return false;
    m_historyCount = 0;
    if (m_flags & EFlag_Gated)
    {
        if (DefaultMenuHandler* gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler))
            gate->ExitsDone();
    }
    MakeCurrent(uint32_t(index), true, false, false);
    // Keeps ApplyEvent from also carrying out a back in the same update; Update clears the flag
    // after its input step.
    m_flags |= EFlag_Switched;
    return true;
}

bool MenuPageController::OpenScreen(const char* name, bool immediate)
{
    const int32_t index = FindScreen(name);
    return index >= 0 && OpenScreenAt(index, immediate);
}

// The history changes when the screen is asked for, not when it appears, so CompleteChange has
// nothing to push. Leaving screen 2 with history [0] gives [0, 2]; if screen 2 has m_noHistory
// set, [0] becomes empty.
bool MenuPageController::OpenScreenAt(int32_t index, bool immediate)
{
    MenuScreen* const left = CurrentScreen();
    if (left == nullptr || index < 0 || uint32_t(index) >= m_screenCount)
        return false;
    if (!left->Record().m_noHistory)
        PushHistory(m_current);
    else if (m_historyCount > 0 && m_history[m_historyCount - 1] != m_current)
        --m_historyCount;
    if (!immediate)
    {
        // The old screen stays current while its exits play. Update then calls CompleteChange
        // instead of reading input until the change is made.
        left->Leave(true);
        m_pending = uint32_t(index);
        m_flags |= EFlag_ForwardWaits;
        return true;
    }
    left->Leave(false);
    // The screen being left decides whether the next one plays its intros.
    const bool intros = (left->Record().m_flags & MenuScreenRecord::kFlagForwardPlaysIntros) != 0;
    MakeCurrent(uint32_t(index), true, !intros, false);
    // This mark belongs to the screen arrived at, and it also drops the entry pushed above.
    if (CurrentScreen()->Record().m_clearsHistory)
        m_historyCount = 0;
    return true;
}

void MenuPageController::Back(bool immediate)
{
    MenuScreen* const left = CurrentScreen();
    if (left == nullptr || left->Record().m_ignoresBack || m_historyCount == 0)
        return;
    // The history entry is left in place while the exits play; CompleteChange takes it out when
    // the screen really changes.
    if (!immediate)
    {
        left->Leave(true);
        m_flags |= EFlag_BackWaits;
        return;
    }
    left->Leave(false);
    const bool intros = (left->Record().m_flags & MenuScreenRecord::kFlagBackPlaysIntros) != 0;
    MakeCurrent(m_history[--m_historyCount], false, !intros, true);
}

void MenuPageController::CompleteChange()
{
    MenuScreen* const left = CurrentScreen();
    // Called once per update while a change waits. Until the exits are done it only raises the
    // waiting flag in the state shared by all menus, and it lowers the flag again on completion.
    if (left == nullptr || !left->ExitsDone())
    {
        Shared().m_flags |= MenuSharedState::kFlagWaiting;
        return;
    }
    if (m_flags & EFlag_Gated)
    {
        if (DefaultMenuHandler* gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler))
            gate->ExitsDone();
    }
    Shared().m_flags &= ~MenuSharedState::kFlagWaiting;
    // If both kinds of change are waiting, the forward one is made and the back is dropped, since
    // both flags are cleared below. A back whose history has been emptied in the meantime ends
    // without a change of screen.
    if (m_flags & EFlag_ForwardWaits)
    {
        const bool intros = (left->Record().m_flags & MenuScreenRecord::kFlagForwardPlaysIntros) != 0;
        MakeCurrent(m_pending, true, !intros, false);
        if (CurrentScreen()->Record().m_clearsHistory)
            m_historyCount = 0;
    }
    else if (m_historyCount > 0)
    {
        const bool intros = (left->Record().m_flags & MenuScreenRecord::kFlagBackPlaysIntros) != 0;
        MakeCurrent(m_history[--m_historyCount], false, !intros, true);
    }
    m_flags = uint16_t(m_flags & ~(EFlag_ForwardWaits | EFlag_BackWaits));
}

void MenuPageController::SetFocus(int32_t index)
{
    if (MenuScreen* screen = CurrentScreen())
        screen->SetFocus(index);
}

void MenuPageController::RestartScreen()
{
    MenuScreen* const screen = CurrentScreen();
    if (screen == nullptr)
        return;
    // Each widget is restarted once focused and once blurred, so both states begin anew. It ends
    // blurred, and the default focus is set only after the loop.
    for (uint32_t i = 0; i < screen->WidgetCount(); ++i)
    {
        MenuWidget* const widget = screen->Widget(i);
        widget->OnFocus();
        widget->Restart(false, true);
        widget->OnBlur();
        widget->Restart(false, true);
    }
    screen->SetFocus(screen->Record().m_defaultFocus);
    for (uint32_t i = 0; i < screen->WidgetCount(); ++i)
        screen->Widget(i)->ResetPosition(true);
}

void MenuPageController::ApplyEvent(const MenuEvent& event)
{
    // Update has made sure that there is a current screen. One event can carry several requests,
    // and they run in a fixed order: focus, post, open, back.
    MenuScreen* const screen = CurrentScreen();
    if (event.m_flags & EMenuEventFlag_Focus)
        screen->SetFocus(event.m_target);
    if (event.m_flags & EMenuEventFlag_Post)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post(event.m_action);
    }
    if (event.m_flags & EMenuEventFlag_Open)
        (void)OpenScreenAt(event.m_target, false);
    // The screen that gave the event must still be the current one, with no SwitchToScreen in
    // between; otherwise the back would act on a screen the player did not leave.
    if ((event.m_flags & EMenuEventFlag_Back) && !(m_flags & EFlag_Switched) && CurrentScreen() == screen &&
        !screen->Record().m_ignoresBack)
    {
        // On the first screen there is nothing to return to, so the wish to leave goes out as an
        // event instead.
        if (m_historyCount > 0)
            Back(false);
        else if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("exitmenu");
    }
}

void MenuPageController::Update(MenuInputs& inputs)
{
    // The clock advances on each call, even without a screen or while the gate refuses.
    m_clock += kClockStep;
    MenuScreen* const screen = CurrentScreen();
    if (screen == nullptr)
        return;
    if (m_flags & EFlag_Gated)
    {
        DefaultMenuHandler* const gate = GetService<DefaultMenuHandler>(EService_DefaultMenuHandler);
        // The override replaces the group the layout was attached with, and it stays in
        // m_textureGroup after the handler goes back to 0.
        if (gate != nullptr && gate->GroupOverride() != 0)
            m_textureGroup = uint8_t(gate->GroupOverride());
        if (!GateAccepts())
            return;
    }
    // While a change waits no input is read. A stored pointer event remains pending until an
    // update gets as far as the input step.
    if (m_flags & (EFlag_ForwardWaits | EFlag_BackWaits))
    {
        CompleteChange();
        return;
    }
    MenuEvent event;
    event.m_pointerPending = m_pointerPending;
    event.m_pointerKind = m_pointerKind;
    event.m_pointerX = m_pointerX;
    event.m_pointerY = m_pointerY;
    screen->ProcessInput(event, inputs, Shared().m_flags);
    // If UnloadMenu has run since the last input step, the event is dropped, because the screen it
    // refers to may be on its way out. The flag is then cleared, so a single unload costs one
    // event.
    if (!Shared().m_menuUnloaded)
        ApplyEvent(event);
    Shared().m_menuUnloaded = false;
    m_flags = uint16_t(m_flags & ~EFlag_Switched);
    m_pointerPending = false;
}

void MenuPageController::Draw(MenuDrawTarget& target)
{
    MenuScreen* const screen = CurrentScreen();
    // These returns come before BeginPage, so each BeginPage has its EndPage.
    if (screen == nullptr || MenuSharedState::s_teleportRunning || !GateAccepts())
        return;
    target.BeginPage();
    screen->Draw(target, m_textureGroup);
    // Here -2 asks for the background movie, 0 or more for a picture of the menu's texture group,
    // and other negative values for no background. A picture id has the group in its upper 16
    // bits: group 36 with picture 5 gives 0x240005.
    const int32_t background = screen->Record().m_background;
    const MenuRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    // The background is issued after the widgets and depends on this switch to lie under them.
    target.SetBehind(true);
    if (background == -2)
    {
        MenuMovieFrame frame;
        MenuBackgroundMovie* const movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
        // The video may fill only part of its texture: 640 x 360 in 1024 x 512 gives the extents
        // 0.625 and 0.703125. The zero tests guard these divisions.
        if (movie != nullptr && movie->GetFrame(frame) && frame.m_textureWidth != 0 && frame.m_textureHeight != 0)
            target.DrawMovie(frame, whole,
                             MenuUv{0.0f, 0.0f, float(frame.m_videoWidth) / float(frame.m_textureWidth),
                                    float(frame.m_videoHeight) / float(frame.m_textureHeight)});
    }
    else if (background >= 0)
        target.DrawPicture(uint32_t(m_textureGroup) << 16 | uint32_t(background & 0xFFFF), whole, MenuUv{}, MenuColour{});
    target.SetBehind(false);
    if ((Shared().m_flags & MenuSharedState::kFlagPointer) && m_designWidth > 0.0f && m_designHeight > 0.0f)
    {
        // Page coordinates run from 0 to 1, so the cursor's 32 design units are divided by the
        // design size: on 640 x 480 it is 0.05 wide and about 0.067 high.
        const MenuRect cursor{m_pointerX, m_pointerY, 32.0f / m_designWidth, 32.0f / m_designHeight};
        target.DrawPicture(kCursorGroup << 16 | (screen->PointerOverWidget() ? 8u : 7u), cursor, MenuUv{}, MenuColour{});
    }
    target.EndPage();
}

// Lets the object registry create a controller by its type id.
static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<MenuPageController>, EObjectType_MenuPageController);
}};
