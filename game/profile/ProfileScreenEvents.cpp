/*
 * Turns the load/save screen's named menu events into step and page changes, and answers the
 * menu's queries about what to show. OnEvent offers each name to AnswerQuery first, then hands
 * what is left to the handler for the current page. A usual path runs from the choice of mode on
 * page 2 to the list on page 3, then through name entry or a yes/no page to the step that follows.
 * The handlers share the mode, the scroll offset and the chosen save name, and many branches
 * depend on whether the screen was opened in pause.
 */
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceTable.h"
#include "control/input/InputActionDomain.h"
#include "game/profile/ProfileLoadSaveScreen.h"
#include "game/profile/ProfileScreenRequests.h"
#include "game/profile/SaveList.h"
#include "game/session/QueryAnswers.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
bool Is(const char* name, const char* literal)
{
    return std::strcmp(name, literal) == 0;
}

/// The line number an event or query names; false for anything but a whole decimal number that
/// fits an int.
bool ReadLine(const char* argument, int& line)
{
    if (argument == nullptr || *argument == '\0')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(argument, &end, 10);
    // "12" passes, while "12a" fails because end stops at the letter. Halving the int range leaves
    // room for callers to add the scroll offset without overflow.
    if (errno != 0 || end == argument || *end != '\0' || value < INT_MIN / 2 || value > INT_MAX / 2)
        return false;
    line = int(value);
    return true;
}

void ResetFrontendActions()
{
    if (FrontendActionFlags* actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        actions->BlockAllHeld();
}

void ClearNameEntryFlag()
{
    if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
        menus->ClearFlags(ProfileLoadSaveScreen::kNameEntryFlag);
}

void FinishToTitle(int& step)
{
    // Only the step changes here; the page stays as it was.
    step = 21;
    ProfileScreenRequests::Get().m_returnToTitle = true;
}
} // namespace

void ProfileLoadSaveScreen::OnEvent(const char* name, const char* argument)
{
    if (AnswerQuery(name, argument))
        return;
    // In pause, the text after the six characters of "movie=" is the movie's name. The event is
    // used up even when there is no movie service.
    if (m_pause && std::strncmp(name, "movie=", 6) == 0)
    {
        if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
            (void)movie->SetMovie(name + 6);
        return;
    }
    (void)HandlePageEvent(name, argument);
}

bool ProfileLoadSaveScreen::HandlePageEvent(const char* name, const char* argument)
{
    const int listed = SaveList::Get().GetCount();
    switch (m_page)
    {
    case 1:
        // In pause this page takes only continue or cancel, both leading to page 2. The branch
        // after it turns down every other name, so the yes/no answers below apply outside pause
        // only.
        if (m_pause && (Is(name, "mu_continue") || Is(name, "mu_cancel")))
            SetStepAndPage(5, 2);
        else if (m_pause)
            return false;
        else if (Is(name, "mu_yes"))
        {
            StartNameEntry();
            m_mode = EMode_Save;
            SetStepAndPage(7, 4);
        }
        else if (Is(name, "mu_no"))
            SetStepAndPage(20, 20);
        else if (Is(name, "mu_exit_to_main"))
            FinishToTitle(m_step);
        else
            return false;
        return true;
    case 2:
        if (Is(name, "mu_load") || Is(name, "mu_save") || Is(name, "mu_delete"))
        {
            const int mode = Is(name, "mu_load") ? EMode_Load : Is(name, "mu_save") ? EMode_Save : EMode_Delete;
            // In pause, loading or deleting with no saves goes to page 1 and leaves the mode
            // alone. Saving still opens the list, because it can add a new entry there.
            if (m_pause && mode != EMode_Save && listed == 0)
                SetStepAndPage(4, 1);
            else
            {
                SetStepAndPage(6, 3);
                m_mode = mode;
            }
        }
        else if (Is(name, "mu_exit"))
        {
            if (m_pause)
                m_step = 20;
            else
                SetStepAndPage(20, 20);
        }
        else if (Is(name, "mu_dropback"))
            FinishToTitle(m_step);
        else
            return false;
        return true;
    case 3:
        return HandleListEvent(name, argument);
    case 4:
        if (Is(name, "char_accept"))
            AcceptName();
        else if (Is(name, "mu_cancel"))
        {
            // The flag is dropped on the way out of name entry, whichever page comes next.
            ClearNameEntryFlag();
            if (m_pause)
                SetStepAndPage(6, 3);
            else
                FinishToTitle(m_step);
        }
        else
            return false;
        return true;
    default:
        return HandleSmallPageEvent(name);
    }
}

bool ProfileLoadSaveScreen::HandleListEvent(const char* name, const char* argument)
{
    SaveList& list = SaveList::Get();
    const int listed = list.GetCount();
    int line = 0;
    // An event without a valid number falls through and ends up unhandled.
    if (Is(name, "mu_file") && ReadLine(argument, line))
    {
        const int index = line + m_scroll - 1;
        const SaveListEntry* const entry = list.At(index);
        // Kept now because the yes/no pages that follow carry no name of their own.
        if (entry != nullptr)
            m_saveName = entry->m_saveName;
        if (m_mode == EMode_Load && entry != nullptr)
            SetStepAndPage(10, 7); // asks first: the load replaces the progress in hand
        else if (m_mode == EMode_Delete && entry != nullptr)
            SetStepAndPage(12, 9);
        else if (IsSaving() && entry != nullptr)
            SetStepAndPage(11, 8);
        else if (IsSaving() && index == listed && listed < SaveList::kMaxEntries)
        {
            StartNameEntry();
            SetStepAndPage(7, 4);
        }
        // A line with nothing behind it changes no page but still counts as handled.
        return true;
    }
    if (Is(name, "mu_cancel"))
    {
        // A new game's list in pause was not reached to pick a mode, so cancel ends the screen's
        // step instead of going back to page 2.
        if (m_pause && m_mode == EMode_NewGame)
        {
            m_step = 20;
            return true;
        }
        // Saving adds a row, which can allow one scroll more than the entries alone fill. With
        // exactly kListLines saves, the extra row allows scroll 1; on leaving, kListLines - 1 is
        // too few, so the scroll returns to 0.
        if (m_scroll > 0 && listed - m_scroll < kListLines)
            --m_scroll;
        SetStepAndPage(5, 2);
    }
    else if (Is(name, "mu_pageup"))
    {
        if (m_scroll > 0)
            --m_scroll;
        ResetFrontendActions();
    }
    else if (Is(name, "mu_pagedown"))
    {
        if (CanPageDown())
            ++m_scroll;
        ResetFrontendActions();
    }
    else if (Is(name, "mu_dropback"))
        FinishToTitle(m_step);
    else
        return false;
    return true;
}

bool ProfileLoadSaveScreen::CanPageDown() const
{
    const int listed = SaveList::Get().GetCount();
    // The row for a new save counts as a line, but only in a saving mode and while the list has
    // room. IsLineBeyond counts the same way, and the two must agree or the last row could not be
    // reached.
    const int lines = listed + (IsSaving() && listed < SaveList::kMaxEntries ? 1 : 0);
    return m_scroll + kListLines < lines;
}

void ProfileLoadSaveScreen::AcceptName()
{
    // Cleared before the checks, since all three outcomes leave the entry page. Pages 5 and 6 set
    // it again when they send the player back to it.
    ClearNameEntryFlag();
    if (!m_nameEntry.HasNonBlank() || !IsSaveNameInAlphabet(m_nameEntry.GetText()))
    {
        SetStepAndPage(8, 5);
        return;
    }
    if (SaveList::Get().HasSaveName(m_nameEntry.GetText(), m_pause))
    {
        SetStepAndPage(9, 6);
        ResetFrontendActions();
        return;
    }
    // The name is taken over only after both checks; a rejected one leaves the earlier save name
    // in place.
    m_saveName = m_nameEntry.GetText();
    SetStepAndPage(14, 11);
}

bool ProfileLoadSaveScreen::HandleSmallPageEvent(const char* name)
{
    const bool yes = Is(name, "mu_yes");
    const bool no = Is(name, "mu_no");
    const bool continued = Is(name, "mu_continue");
    if ((m_page == 5 || m_page == 6) && (continued || Is(name, "mu_cancel")))
    {
        if (MenuManager* menus = GetService<MenuManager>(EService_MenuManager))
            menus->SetFlags(kNameEntryFlag);
        SetStepAndPage(7, 4);
    }
    else if (m_page >= 7 && m_page <= 9 && (yes || no))
    {
        // Step and page for a yes, one row per page from 7 to 9, which the list opens for load,
        // overwrite and delete. Yes on page 8 takes row 1, step 14 and page 11, the same place
        // AcceptName goes with a new name. No returns to the list.
        const int action[3][2] = {{13, 10}, {14, 11}, {15, 12}};
        const int* const next = action[m_page - 7];
        if (yes)
            SetStepAndPage(next[0], next[1]);
        else
            SetStepAndPage(6, 3);
    }
    else if (m_page >= 13 && m_page <= 19 && continued)
    {
        // The order of these tests matters. In pause, page 13 marks the load and ends with step
        // 20, while pages 14 to 19 start over at step 0. Outside pause, pages 13 and 14 go to step
        // 21; the later ones return to the title after a command-line load and otherwise start
        // over.
        if (m_pause && m_page == 13)
        {
            m_loaded = true;
            m_step = 20;
        }
        else if (!m_pause && m_page <= 14)
            m_step = 21;
        else if (!m_pause && ProfileScreenRequests::Get().m_commandLineLoad)
            FinishToTitle(m_step);
        else
            SetStepAndPage(0, 0);
    }
    else if (m_page == 20 && !m_pause && (yes || no))
    {
        if (yes)
            m_step = 21;
        else
            SetStepAndPage(0, 0);
    }
    else
        return false;
    return true;
}

bool ProfileLoadSaveScreen::IsLineBeyond(int line) const
{
    const int listed = SaveList::Get().GetCount();
    const int index = line + m_scroll - 1;
    const int lines = listed + (IsSaving() && listed < SaveList::kMaxEntries ? 1 : 0);
    return index < 0 || index >= lines;
}

void ProfileLoadSaveScreen::AnswerText(const std::u16string& text)
{
    // The member keeps the characters alive after this call, so the pointer stays valid until the
    // next text answer even when the argument was a temporary.
    m_queryText = text;
    QueryAnswers::Text(m_queryText.c_str());
}

// Returns true for every query name it knows, even when it gives no answer, so such a name does
// not go on to the page handlers.
bool ProfileLoadSaveScreen::AnswerQuery(const char* name, const char* argument)
{
    int line = 0;
    const bool hasLine = ReadLine(argument, line);
    const SaveListEntry* const entry = hasLine ? SaveList::Get().At(line + m_scroll - 1) : nullptr;
    if (Is(name, "mustat_datatype"))
        QueryAnswers::State(0);
    else if (Is(name, "mustat_replay"))
        QueryAnswers::State(2);
    else if (Is(name, "mustat_title"))
        QueryAnswers::State(IsSaving() ? 1 : m_mode == EMode_Delete ? 2 : 0);
    else if (Is(name, "mutxt_file"))
    {
        // An unknown line gets no name at all, whereas the description query below answers with an
        // empty text.
        if (entry != nullptr)
            AnswerText(entry->m_saveName);
    }
    else if (Is(name, "mutxt_filedesc"))
        AnswerText(entry != nullptr ? entry->m_description : std::u16string());
    else if (Is(name, "mustat_file"))
    {
        // A line that exists, the new-save row included, gets no state; only a missing number or a
        // line past the end answers 2.
        if (!hasLine || IsLineBeyond(line))
            QueryAnswers::State(2);
    }
    else if (Is(name, "mustat_load") || Is(name, "mustat_save") || Is(name, "mustat_del"))
    {
        const bool save = Is(name, "mustat_save");
        const bool matches = save ? IsSaving() : m_mode == (Is(name, "mustat_load") ? EMode_Load : EMode_Delete);
        // Tested first so that, in pause after a failed mission was shown, save and delete answer
        // 2 even when they match the current mode. In pause, a mode that does not match otherwise
        // gets no answer.
        if (m_pause && !Is(name, "mustat_load") && GameFlowFlags::Get().m_missionFailedShown)
            QueryAnswers::State(2);
        else if (matches)
            QueryAnswers::State(0);
        else if (!m_pause)
            QueryAnswers::State(2);
    }
    else if (Is(name, "mustat_pageup"))
        QueryAnswers::State(m_scroll == 0 ? 2 : 0);
    else if (Is(name, "mustat_pagedown"))
        QueryAnswers::State(CanPageDown() ? 0 : 2);
    else if (Is(name, "mutxt_name") || Is(name, "txt_entryname"))
        AnswerText(m_nameEntry.GetText());
    else if (m_pause && Is(name, "val_nameentry_title"))
        QueryAnswers::State(0);
    else
        return false;
    return true;
}
