/*
 * Runs the controls pages of the menu. Events whose names start with "km_" arrive in OnEvent, go
 * first to the device handler and then to the customisation handler, and are answered through the
 * query channel. Entering a section copies the global binding table into m_edit, captures and
 * default files write through m_map, and only accepting copies m_edit back and saves the profile.
 * A capture spans several ticks: StartCapture arms it, Update polls it, and FinishCapture or
 * Escape ends it, after which a short countdown gives the menu its input back.
 */
#include "control/input/KeyMappingScreen.h"

#include "control/input/InputActionDomain.h"
#include "control/input/UiActionDefinitions.h"
#include "core/input/InputCodes.h"
#include "core/input/InputJoystick.h"
#include "core/input/InputService.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"

#include <cstring>

namespace
{
// Not owned; null until Install is called.
KeyMappingProfile* s_profile = nullptr;

bool Is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

InputService* Input()
{
    // The service is looked up on each use rather than kept, and it may be null.
    return GetService<InputService>(EService_InputService);
}

GuiQueryChannel* Query()
{
    return GetService<GuiQueryChannel>(EService_GuiQueryChannel);
}

MenuManager* Menus()
{
    return GetService<MenuManager>(EService_MenuManager);
}

void AnswerState(int32_t value)
{
    // Without a query channel the answer is dropped.
    if (GuiQueryChannel* query = Query())
        query->SetState(value);
}

void AnswerText(const char16_t* text)
{
    if (GuiQueryChannel* query = Query())
        query->SetText(text);
}

void OpenPage(const char* name)
{
    if (MenuManager* menus = Menus())
        (void)menus->OpenScreen(name, MenuManager::kOpenMenu, false);
}

void ClosePage()
{
    if (MenuManager* menus = Menus())
        menus->Back(MenuManager::kOpenMenu, false);
}

/// While a capture runs the menu takes no input of its own.
void SetMenuInput(bool on)
{
    if (MenuManager* menus = Menus())
    {
        // The flag is shared menu state, so each switch off has to be followed by a switch on; the
        // countdown in Update does that once a capture has ended.
        if (on)
            menus->SetFlags(MenuSharedState::kFlagInput);
        else
            menus->ClearFlags(MenuSharedState::kFlagInput);
    }
}

// Returns the index of the terminator, to be passed as the start of the next append. The start
// must lie inside the buffer. One unit is kept for the terminator: with capacity 8 and a start of
// 5, two characters fit, at 5 and 6, and the terminator goes to 7. Longer text is cut, and null
// text adds nothing but still terminates.
size_t Append(char16_t* out, size_t at, size_t capacity, const char16_t* text)
{
    for (; text != nullptr && *text != u'\0' && at + 1 < capacity; ++text)
        out[at++] = *text;
    out[at] = u'\0';
    return at;
}

bool SameText(const char16_t* a, const char16_t* b)
{
    // Two nulls are equal, but null and an empty text are not.
    if (a == nullptr || b == nullptr)
        return a == b;
    while (*a != u'\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a, so the texts match only if both
    // are at their terminators: "AB" against "A" compares 'B' with 0.
    return *a == *b;
}

/// The device kind of an input-service slot (0 keyboard and mouse, 1 joystick, 2 pad).
int32_t DeviceKindOf(int32_t slot)
{
    const InputService* input = Input();
    if (input == nullptr)
        return 0;
    // Any other slot kind becomes 0, the same answer as without an input service, so the result
    // can be used directly to choose binding files.
    const int kind = input->SlotKind(slot);
    return kind == InputService::ESlotKind_Joystick || kind == InputService::ESlotKind_Pad ? kind : 0;
}
} // namespace

KeyMappingProfile& KeyMappingProfile::Get()
{
    // A plain base object stands in while no profile is installed, so callers need no null test. A
    // reference kept across Install may name the wrong profile, so fetch it afresh.
    static KeyMappingProfile s_least;
    return s_profile != nullptr ? *s_profile : s_least;
}

void KeyMappingProfile::Install(KeyMappingProfile* profile)
{
    s_profile = profile;
}

KeyMappingScreen::KeyMappingScreen() = default;

KeyMappingScreen::~KeyMappingScreen()
{
    // The dispatcher was given this object's address, so it must be withdrawn before the object
    // goes.
    StopListening();
}

void KeyMappingScreen::Initialise()
{
    m_capturedCode = kInputCodeNeverDown;
    m_firstButton = kInputCodeNeverDown;
    m_capturedAxis = EInputAxis_None;
    m_positive = false;
    m_buttonAction = true;
    m_capturing = false;
    m_deviceChanged = false;
    m_secondStage = false;
    m_shownDevice = m_entryDevice = 0;
    m_pageCount = 1;
    m_page = m_recordCount = m_selected = m_closing = 0;
    m_edit = InputBindingTable{};
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
        m_map.ResetDomain(domain);
    // The flag keeps a repeated Initialise from subscribing twice, and a subscription that failed
    // is tried again on the next call.
    if (!m_listening)
    {
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            m_listening = events->Subscribe(this);
    }
}

void KeyMappingScreen::StopListening()
{
    if (!m_listening)
        return;
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Unsubscribe(this);
    // Cleared even when the dispatcher is already gone, so a later Initialise can subscribe again.
    m_listening = false;
}

void KeyMappingScreen::OnEvent(const char* name, const char* argument)
{
    // Events of other screens come through the same dispatcher, so the prefix is tested before
    // anything else.
    if (name == nullptr || std::strncmp(name, "km_", 3) != 0)
        return;
    if (Is(name, "km_initialise"))
    {
        const InputService* input = Input();
        // The entry device is the baseline that later decides whether the player has changed
        // anything.
        m_shownDevice = m_entryDevice = input != nullptr ? input->SelectedSlot() : 0;
        m_deviceChanged = false;
        return;
    }
    if (Is(name, "km_stat_waiting_button_axis"))
    {
        // Answers 0 when a button action is being set, 1 when an axis action waits for an axis or
        // its first button, and 2 when it waits for the second button.
        AnswerState(m_buttonAction ? 0 : (m_secondStage ? 2 : 1));
        return;
    }
    // A null argument becomes an empty string because the handlers compare it with strcmp. Names
    // neither handler knows are ignored.
    if (!HandleDeviceEvent(name))
        (void)HandleCustomisationEvent(name, argument != nullptr ? argument : "");
}

const char16_t* KeyMappingScreen::ControlsText(uint32_t id) const
{
    // Never returns null, so callers may join or answer with the text unchecked.
    const ControlsTextSource* texts = GetGlobalActionMap().GetTextSource();
    const char16_t* text = texts != nullptr ? texts->GetControlsText(id) : nullptr;
    return text != nullptr ? text : u"";
}

bool KeyMappingScreen::HandleDeviceEvent(const char* name)
{
    InputService* const input = Input();
    if (Is(name, "km_device_prev") || Is(name, "km_device_next"))
    {
        // Only the displayed slot moves; nothing is selected until the device is accepted.
        // Stepping back to the entry device clears the changed flag again.
        if (input != nullptr)
            m_shownDevice = Is(name, "km_device_next") ? input->NextDeviceIndex(m_shownDevice)
                                                       : input->PreviousDeviceIndex(m_shownDevice);
        m_deviceChanged = m_shownDevice != m_entryDevice;
        return true;
    }
    if (Is(name, "km_device_txt"))
    {
        const int32_t kind = DeviceKindOf(m_shownDevice);
        if (kind == InputService::ESlotKind_Joystick && input != nullptr && input->JoystickOf(m_shownDevice) != nullptr)
            AnswerText(input->JoystickOf(m_shownDevice)->GetName());
        else
            AnswerText(ControlsText(kind == InputService::ESlotKind_Pad ? kTextPad : kTextKeyboard));
        return true;
    }
    if (Is(name, "km_device_accept"))
    {
        // With the same device there is nothing to apply, so the page just closes and the player's
        // bindings are not replaced from the device's files.
        if (m_deviceChanged)
            AcceptDevice();
        else
            ClosePage();
        return true;
    }
    if (Is(name, "km_device_confirmed"))
    {
        if (MenuManager* menus = Menus())
            (void)menus->SwitchToScreen("Main", MenuManager::kOpenMenu, 0);
        BlockHeldInputActions();
        return true;
    }
    return false;
}

void KeyMappingScreen::AcceptDevice()
{
    InputService* const input = Input();
    const int32_t kind = DeviceKindOf(m_shownDevice);
    // Vibration is full for a joystick or pad and off for keyboard and mouse.
    const float strength = kind != 0 ? 1.0f : 0.0f;
    KeyMappingProfile& profile = KeyMappingProfile::Get();
    if (input != nullptr)
    {
        (void)input->SelectVibrationDevice(m_shownDevice);
        input->SetVibration(0, strength);
    }
    profile.SetVibration(strength);
    // Device, vibration and bindings all go into the profile before Save, so one save covers them.
    profile.SetInputDevice(m_shownDevice);
    profile.LoadBindingFiles(kind);
    profile.Save();
    // The accepted device becomes the new baseline, so accepting again without a change only
    // closes the page.
    m_entryDevice = m_shownDevice;
    m_deviceChanged = false;
    OpenPage("kmConfir");
    BlockHeldInputActions();
}

bool KeyMappingScreen::HandleCustomisationEvent(const char* name, const char* argument)
{
    if (Is(name, "km_cust_init"))
        InitSection(argument);
    else if (Is(name, "km_cust_default"))
        LoadDefaultBindings(DeviceKindOf(Input() != nullptr ? Input()->SelectedSlot() : 0), m_section);
    else if (Is(name, "km_cust_discard"))
    {
        // Puts the working copy back to the bindings in force, so the abandoned edits cannot be
        // committed later.
        m_edit = GetGlobalBindingTable();
        ClosePage();
    }
    else if (Is(name, "km_cust_accept"))
    {
        // Has to come before Save, as this is what hands the edited bindings to the profile.
        CommitBindings();
        KeyMappingProfile::Get().Save();
        ClosePage();
    }
    else if (Is(name, "km_cust_stat_pgup"))
        AnswerState(m_page == 0 ? 2 : 0);
    else if (Is(name, "km_cust_stat_pgdn"))
        AnswerState(m_page < m_pageCount - 1 ? 0 : 2);
    else if (Is(name, "km_cust_next_page") || Is(name, "km_cust_prev_page"))
    {
        // A step off either end is ignored: with 3 pages, next on page 2 asks for 3 and stays put.
        // Pages count from 0.
        const int32_t wanted = m_page + (Is(name, "km_cust_next_page") ? 1 : -1);
        if (wanted >= 0 && wanted < m_pageCount)
        {
            m_page = wanted;
            if (MenuManager* menus = Menus())
                menus->RestartScreen(MenuManager::kOpenMenu);
        }
        // Done even when the page did not change, so the held key does not carry over in either
        // case.
        if (auto* actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
            actions->BlockAllHeld();
    }
    else if (Is(name, "km_cust_title_val"))
    {
        if (GuiQueryChannel* query = Query())
            query->SetInt(m_section);
    }
    else if (Is(name, "km_cust_act"))
    {
        const int32_t record = RecordOfRow(argument);
        const auto* definitions = GetService<UiActionDefinitions>(EService_InputActionMap);
        // A row past the last record gets the filler text, and the test also keeps m_records from
        // being indexed with -1.
        if (record < 0 || definitions == nullptr)
            AnswerText(ControlsText(kTextBeyond));
        else
            AnswerText(ControlsText(uint32_t(definitions->GetSection(m_section).m_records[record].m_displayTextId)));
    }
    else if (Is(name, "km_cust_key"))
    {
        const int32_t record = RecordOfRow(argument);
        AnswerText(record < 0 ? ControlsText(kTextBeyond) : BindingTextOf(ActionOfRecord(record)));
    }
    else if (Is(name, "km_cust_stat_key"))
    {
        // Answers only for a row without a record; for a real row the channel's state is left as
        // it was.
        if (RecordOfRow(argument) < 0)
            AnswerState(2);
    }
    else if (Is(name, "km_cust_start_input"))
    {
        const int32_t record = RecordOfRow(argument);
        if (record >= 0)
            StartCapture(record);
    }
    else
        return false;
    return true;
}

void KeyMappingScreen::InitSection(const char* argument)
{
    struct Choice
    {
        const char* m_name;
        int32_t m_domain;
        int32_t m_section;
    };
    // "veh" and "char" are two sections of the same domain 1, so they show different actions but
    // edit the same block of bindings.
    static constexpr Choice kChoices[] = {{"menu", 0, 0}, {"visual", 2, 2}, {"veh", 1, 1}, {"char", 1, 3}};
    const Choice* chosen = nullptr;
    for (const Choice& choice : kChoices)
        if (Is(argument, choice.m_name))
            chosen = &choice;
    // An unknown section leaves the pages as they are.
    if (chosen == nullptr)
        return;
    m_domain = chosen->m_domain;
    m_section = chosen->m_section;
    // Each entry to a section starts from the bindings in force, dropping edits not yet accepted.
    m_edit = GetGlobalBindingTable();
    m_map.SetTextSource(GetGlobalActionMap().GetTextSource());
    m_page = 0;
    const auto* definitions = GetService<UiActionDefinitions>(EService_InputActionMap);
    // Without definitions the count is 0, which makes RecordOfRow refuse every row.
    m_recordCount = definitions != nullptr ? int32_t(definitions->GetSection(m_section).m_count) : 0;
    // Rounds up: if a page held 10 rows, 23 records would give 2 full pages and 1 more for the
    // remaining 3.
    m_pageCount = m_recordCount / kRowsPerPage + (m_recordCount % kRowsPerPage != 0 ? 1 : 0);
    // An empty section still shows one (empty) page.
    if (m_pageCount < 1)
        m_pageCount = 1;
}

int32_t KeyMappingScreen::RecordOfRow(const char* argument) const
{
    // Accepts exactly one digit. The second character is read only once the first is known to be a
    // digit, so an empty string is not overrun.
    if (argument == nullptr || argument[0] < '0' || argument[0] > '9' || argument[1] != '\0')
        return -1;
    // Rows are numbered within the page: row 3 on page 2 is record 3 + 2 * kRowsPerPage.
    const int32_t record = (argument[0] - '0') + m_page * kRowsPerPage;
    return record < m_recordCount ? record : -1;
}

const char* KeyMappingScreen::ActionOfRecord(int32_t record) const
{
    const auto* definitions = GetService<UiActionDefinitions>(EService_InputActionMap);
    // The record is not checked here, so it must come from RecordOfRow for the current section.
    return definitions != nullptr ? definitions->GetSection(m_section).m_records[record].m_actionName : "";
}

// Returns either the map's own text or m_joined, which the next call overwrites, so the result
// must be used before another binding is asked for.
const char16_t* KeyMappingScreen::BindingTextOf(const char* action)
{
    const InputBindingText first = m_map.GetBindingText(m_domain, action, 1);
    size_t at = 0;
    const size_t capacity = sizeof m_joined / sizeof m_joined[0];
    if (m_map.IsButtonAction(m_domain, action))
    {
        // A single binding is shown alone, without the joining word.
        if (!m_map.IsSecondSlotBound(m_domain, action))
            return first.m_text;
        at = Append(m_joined, 0, capacity, first.m_text);
        at = Append(m_joined, at, capacity, ControlsText(kTextOr));
        (void)Append(m_joined, at, capacity, m_map.GetBindingText(m_domain, action, 2).m_text);
        return m_joined;
    }
    // Tested before the axis case below, which drops the first character and would spoil the
    // unbound text.
    if (SameText(first.m_text, ControlsText(kTextUnbound)))
        return first.m_text;
    if (m_map.IsAxisOnButtons(m_domain, action))
    {
        at = Append(m_joined, 0, capacity, first.m_text);
        at = Append(m_joined, at, capacity, ControlsText(kTextOr));
        (void)Append(m_joined, at, capacity, m_map.GetBindingText(m_domain, action, 2).m_text);
        return m_joined;
    }
    // An axis: its name without the direction sign, then the axis word.
    const char16_t* name = first.m_text;
    // The test keeps an empty name from being stepped past its terminator.
    if (name != nullptr && *name != u'\0')
        ++name;
    at = Append(m_joined, 0, capacity, name);
    (void)Append(m_joined, at, capacity, ControlsText(kTextAxis));
    return m_joined;
}

void KeyMappingScreen::StartCapture(int32_t record)
{
    m_selected = record;
    m_capturedCode = kInputCodeNeverDown;
    m_capturedAxis = EInputAxis_None;
    m_positive = false;
    // Cancels a countdown left by the previous capture, which would otherwise turn the menu's
    // input on in the middle of this one.
    m_closing = 0;
    m_capturing = true;
    // Fixed at the start, this decides which of the two paths in UpdateCapture every later tick
    // takes.
    m_buttonAction = m_map.IsButtonAction(m_domain, ActionOfRecord(record));
    m_secondStage = false;
    SetMenuInput(false);
    BlockHeldInputActions();
    OpenPage("kmWait");
}

void KeyMappingScreen::Update()
{
    // Runs before the capture test because the capture is already over while it counts. With a
    // count of 3, the menu gets its input back on the third Update afterwards.
    if (m_closing > 0 && --m_closing == 0)
        SetMenuInput(true);
    if (!m_capturing)
        return;
    InputService* const input = Input();
    if (input == nullptr)
        return;
    // Needs a fresh press, so an Escape held since before the capture does not cancel it. Nothing
    // is written to the map here, and a first button already taken for an axis is dropped.
    if (input->IsDown(0, kEscape) && !input->WasDown(0, kEscape))
    {
        BlockHeldInputActions();
        ClosePage();
        m_capturing = false;
        m_closing = kClosingTicks;
        return;
    }
    UpdateCapture();
}

// Relies on Update having checked that the input service exists.
void KeyMappingScreen::UpdateCapture()
{
    InputService* const input = Input();
    const char* const action = ActionOfRecord(m_selected);
    uint32_t code = kInputCodeNeverDown;
    (void)input->CaptureAnyButton(0, code);
    // Escape is kept out because it cancels a capture and so cannot be bound.
    const bool button = code != kInputCodeNeverDown && code != kEscape;
    uint32_t axis = EInputAxis_None;
    bool positive = false;
    (void)input->CaptureAnyAxis(0, axis, positive);
    const bool pushed = axis != EInputAxis_None;

    if (m_buttonAction)
    {
        bool finished = false;
        if (button)
        {
            m_capturedCode = code;
            // A button action takes the smaller of its two slots, so an always-down second slot
            // leaves the captured button to decide: min(1, 1) is 1 and min(0, 1) is 0.
            m_map.SetButtonBinding(m_domain, action, code, kInputCodeAlwaysDown);
            finished = true;
        }
        // An axis pushed in the same tick is written last and so wins the first slot.
        if (pushed)
        {
            m_capturedAxis = axis;
            m_positive = positive;
            m_map.SetButtonOnAxis(m_domain, action, axis, positive);
            finished = true;
        }
        if (finished)
            FinishCapture();
        return;
    }
    if (!m_secondStage)
    {
        // An axis finishes the capture at once and is preferred to a button pressed in the same
        // tick.
        if (pushed)
        {
            m_capturedAxis = axis;
            m_positive = positive;
            m_map.SetAxisBinding(m_domain, action, axis, positive);
            FinishCapture();
        }
        else if (button)
        {
            // The first button is only remembered; the map is written when the second is known, so
            // cancelling in between keeps the old binding.
            m_firstButton = code;
            m_capturedCode = kInputCodeNeverDown;
            m_secondStage = true;
            BlockHeldInputActions();
        }
        return;
    }
    if (button)
    {
        // An axis record's value is slot 1 minus slot 0, so two buttons give 1 - 0 = 1, 0 - 1 =
        // -1, or 0 when both are held. Axis movement is ignored at this stage.
        m_map.SetAxisOnButtons(m_domain, action, m_firstButton, code);
        FinishCapture();
    }
}

void KeyMappingScreen::FinishCapture()
{
    // The menu's input stays off until this countdown ends, so the press just captured is not
    // taken as a menu command too.
    m_closing = kClosingTicks;
    m_capturing = false;
    ClosePage();
    BlockHeldInputActions();
}

void KeyMappingScreen::LoadDefaultBindings(int32_t deviceKind, int32_t section)
{
    // Sections 1 and 3 both lead to the simulation domain, so restoring defaults from either one
    // resets the bindings of both.
    const int32_t domain = section == 0 ? EInputDomain_Frontend
                           : section == 2 ? EInputDomain_Visuals
                                          : EInputDomain_Simulation;
    const char* const* files = InputActionMap::BindingFiles(deviceKind);
    // Cleared first, so an action the file does not name does not keep its earlier binding.
    m_map.ResetDomain(domain);
    (void)m_map.ParseBindingFile(domain, files[domain]);
}

void KeyMappingScreen::CommitBindings()
{
    // Copies all three domains, not just the section on show. This precedes CaptureBindings, which
    // is passed no table; saving is left to the caller.
    GetGlobalBindingTable() = m_edit;
    KeyMappingProfile::Get().CaptureBindings();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<KeyMappingScreen>, EService_KeyMappingScreen); }};
