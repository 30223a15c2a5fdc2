/*
 * Simulates windows and their message loop in memory. A class name links each window to the
 * handler registered for it, and PumpMessage takes one scripted message at a time and passes it to
 * the newest live window's handler. Window handles are the addresses of the records in m_windows,
 * so records are marked destroyed rather than removed. A class must be registered before a window
 * is made from it, and stay registered for its handler to be called.
 */
#include "platform/null/NullWindowSystem.h"

#include <algorithm>

NullWindowSystem::NullWindowSystem() = default;
NullWindowSystem::~NullWindowSystem() = default;

bool NullWindowSystem::RegisterWindowClass(std::string_view className, int /*iconId*/, WindowMessageHandler* handler)
{
    if (m_registerFails)
    {
        return false;
    }
    // m_registered holds the classes in force, and UnregisterWindowClass removes from it;
    // m_classes keeps every name that was registered.
    m_registered.push_back(ClassRecord{std::string(className), handler});
    m_classes.emplace_back(className);
    return true;
}

void NullWindowSystem::UnregisterWindowClass(std::string_view className)
{
    // Counts calls, also those whose name matches no class.
    ++m_unregisterCount;
    const auto found = std::find_if(m_registered.begin(), m_registered.end(),
                                    [&](const ClassRecord& record) { return record.m_name == className; });
    if (found != m_registered.end())
    {
        m_registered.erase(found);
    }
}

WindowHandle NullWindowSystem::CreateMainWindow(std::string_view className, std::string_view title, int width,
                                                int height)
{
    const bool registered = std::any_of(m_registered.begin(), m_registered.end(),
                                        [&](const ClassRecord& record) { return record.m_name == className; });
    // A window of an unregistered class is refused just like a scripted failure, and nothing is
    // recorded.
    if (m_createFails || !registered)
    {
        return nullptr;
    }
    // Adding at the end of a deque leaves its other elements where they are, so handles given out
    // earlier stay valid.
    m_windows.push_back(NullWindowRecord{std::string(className), std::string(title), width, height, false, false});
    m_inFront = true;
    return reinterpret_cast<WindowHandle>(&m_windows.back());
}

void NullWindowSystem::ShowMainWindow(WindowHandle window)
{
    if (NullWindowRecord* record = FindLiveWindow(window))
    {
        record->m_shown = true;
    }
}

void NullWindowSystem::DestroyMainWindow(WindowHandle window)
{
    NullWindowRecord* record = FindLiveWindow(window);
    if (record == nullptr)
    {
        return;
    }
    if (WindowMessageHandler* handler = HandlerOf(*record))
    {
        // Called before the record is marked destroyed, so the handler can still ask for this
        // window's size or title.
        handler->OnDestroy();
    }
    record->m_destroyed = true;
    record->m_shown = false;
}

EPumpResult NullWindowSystem::PumpMessage()
{
    if (m_queue.empty())
    {
        return EPumpResult_Empty;
    }
    const ScriptedMessage message = m_queue.front();
    // Copied and removed before any handler runs, so a handler may queue messages or pump again
    // without meeting this one twice.
    m_queue.pop_front();
    // Break and Quit are settled before a window is looked up, so they work without one. Break
    // uses up its message although the answer is Empty, and the next call goes on with what
    // follows it.
    if (message.m_kind == EScriptedMessage_Break)
    {
        return EPumpResult_Empty;
    }
    if (message.m_kind == EScriptedMessage_Quit)
    {
        return EPumpResult_Quit;
    }
    NullWindowRecord* window = NewestLiveWindow();
    WindowMessageHandler* handler = window != nullptr ? HandlerOf(*window) : nullptr;
    switch (message.m_kind)
    {
    case EScriptedMessage_Size:
        if (window != nullptr)
        {
            // Stored before OnSize, so a handler that calls GetClientSize reads the new size.
            window->m_width = message.m_width;
            window->m_height = message.m_height;
        }
        if (handler != nullptr)
        {
            handler->OnSize(message.m_width, message.m_height);
        }
        break;
    case EScriptedMessage_Close:
        if (handler != nullptr)
        {
            handler->OnClose();
        }
        break;
    case EScriptedMessage_SetCursor:
        if (handler != nullptr)
        {
            // Without a handler the last answer stays.
            m_cursorHidden = handler->OnSetCursor(message.m_flag);
        }
        break;
    case EScriptedMessage_BatteryLow:
        if (handler != nullptr)
        {
            handler->OnBatteryLow();
        }
        break;
    case EScriptedMessage_Focus:
        m_inFront = message.m_flag;
        break;
    default:
        break;
    }
    // Also the answer when there was no window or handler: the message is used up either way.
    return EPumpResult_Dispatched;
}

bool NullWindowSystem::IsForeground(WindowHandle window)
{
    ++m_foregroundQueries;
    NullWindowRecord* record = FindLiveWindow(window);
    // An older live window is not in front even while m_inFront is set, because that flag belongs
    // to the newest one.
    return record != nullptr && record == NewestLiveWindow() && m_inFront;
}

bool NullWindowSystem::GetClientSize(WindowHandle window, int& width, int& height)
{
    const NullWindowRecord* record = FindLiveWindow(window);
    if (record == nullptr)
    {
        return false;
    }
    width = record->m_width;
    height = record->m_height;
    return true;
}

std::string NullWindowSystem::GetWindowTitle(WindowHandle window)
{
    const NullWindowRecord* record = FindLiveWindow(window);
    return record != nullptr ? record->m_title : std::string();
}

void NullWindowSystem::ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                                      EMessageBoxIcon icon)
{
    m_messageBoxes.push_back(RecordedMessageBox{owner, std::string(text), std::string(caption), icon});
}

NullWindowRecord* NullWindowSystem::FindLiveWindow(WindowHandle window)
{
    for (NullWindowRecord& record : m_windows)
    {
        // The handle is compared, not dereferenced, so a null, foreign or destroyed window's
        // handle simply finds nothing.
        if (reinterpret_cast<WindowHandle>(&record) == window && !record.m_destroyed)
        {
            return &record;
        }
    }
    return nullptr;
}

WindowMessageHandler* NullWindowSystem::HandlerOf(const NullWindowRecord& window) const
{
    for (const ClassRecord& record : m_registered)
    {
        if (record.m_name == window.m_className)
        {
            return record.m_handler;
        }
    }
    return nullptr;
}

NullWindowRecord* NullWindowSystem::NewestLiveWindow()
{
    // Searches from the back, so when the newest window is destroyed, the one made before it
    // receives messages again.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
    {
        if (!it->m_destroyed)
        {
            return &*it;
        }
    }
    return nullptr;
}
