#pragma once

#include "platform/host/WindowSystem.h"

#include <deque>
#include <string>
#include <vector>

/// Kinds of the messages a test puts in the NullWindowSystem's queue.
enum EScriptedMessage
{
    EScriptedMessage_Size,        ///< OnSize(width, height); the client size follows
    EScriptedMessage_Close,       ///< OnClose
    EScriptedMessage_SetCursor,   ///< OnSetCursor(flag: in the client area)
    EScriptedMessage_BatteryLow,  ///< OnBatteryLow
    EScriptedMessage_Focus,       ///< the window comes to the front (flag set) or goes behind
    EScriptedMessage_Quit,        ///< the quit message
    EScriptedMessage_Break,       ///< PumpMessage answers Empty once here: ends one pass of a pump
};

/// One message of the script.
struct ScriptedMessage
{
    EScriptedMessage m_kind = EScriptedMessage_Break;
    int m_width = 0;
    int m_height = 0;
    bool m_flag = false;
};

/// A message box the game showed.
struct RecordedMessageBox
{
    WindowHandle m_owner = nullptr;
    std::string m_text;
    std::string m_caption;
    EMessageBoxIcon m_icon = EMessageBoxIcon_Error;
};

/// A window the game made, as the test inspects it.
struct NullWindowRecord
{
    std::string m_className;
    std::string m_title;
    int m_width = 0;
    int m_height = 0;
    bool m_shown = false;
    bool m_destroyed = false;
};

/// A headless WindowSystem: messages come from a script the test queues, message boxes and
/// windows are recorded, and the foreground follows the scripted focus messages (a new window
/// starts in front). Registering a class or making a window can be set to fail.
class NullWindowSystem final : public WindowSystem
{
public:
    NullWindowSystem();
    ~NullWindowSystem() override;

    /// Appends a message to the queue; messages go to the handler of the newest live window.
    void QueueMessage(const ScriptedMessage& message) { m_queue.push_back(message); }
    void QueueMessage(EScriptedMessage kind) { QueueMessage(ScriptedMessage{kind, 0, 0, false}); }
    void QueueSize(int width, int height) { QueueMessage(ScriptedMessage{EScriptedMessage_Size, width, height, false}); }
    void QueueFocus(bool inFront) { QueueMessage(ScriptedMessage{EScriptedMessage_Focus, 0, 0, inFront}); }
    void QueueBreak() { QueueMessage(EScriptedMessage_Break); }
    size_t GetQueuedCount() const { return m_queue.size(); }

    void SetRegisterClassFails(bool fails) { m_registerFails = fails; }
    void SetCreateWindowFails(bool fails) { m_createFails = fails; }

    const std::vector<RecordedMessageBox>& GetMessageBoxes() const { return m_messageBoxes; }
    /// Every window made so far, in order, destroyed ones included.
    const std::deque<NullWindowRecord>& GetWindows() const { return m_windows; }
    const std::vector<std::string>& GetRegisteredClasses() const { return m_classes; }
    int GetUnregisterCount() const { return m_unregisterCount; }
    /// Whether the last OnSetCursor answered that the cursor is hidden.
    bool IsCursorHidden() const { return m_cursorHidden; }
    /// IsForeground calls so far: the frame loop asks once per frame.
    int GetForegroundQueryCount() const { return m_foregroundQueries; }

    bool RegisterWindowClass(std::string_view className, int iconId, WindowMessageHandler* handler) override;
    void UnregisterWindowClass(std::string_view className) override;
    WindowHandle CreateMainWindow(std::string_view className, std::string_view title, int width, int height) override;
    void ShowMainWindow(WindowHandle window) override;
    void DestroyMainWindow(WindowHandle window) override;
    EPumpResult PumpMessage() override;
    bool IsForeground(WindowHandle window) override;
    bool GetClientSize(WindowHandle window, int& width, int& height) override;
    std::string GetWindowTitle(WindowHandle window) override;
    void ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                        EMessageBoxIcon icon) override;

private:
    struct ClassRecord
    {
        std::string m_name;
        WindowMessageHandler* m_handler = nullptr;
    };

    NullWindowRecord* FindLiveWindow(WindowHandle window);
    WindowMessageHandler* HandlerOf(const NullWindowRecord& window) const;
    /// The newest window not destroyed yet, or null.
    NullWindowRecord* NewestLiveWindow();

    std::deque<ScriptedMessage> m_queue;
    std::vector<ClassRecord> m_registered;
    std::vector<std::string> m_classes;
    std::deque<NullWindowRecord> m_windows;   ///< a deque: handles point at its elements
    std::vector<RecordedMessageBox> m_messageBoxes;
    bool m_registerFails = false;
    bool m_createFails = false;
    bool m_inFront = true;
    bool m_cursorHidden = false;
    int m_unregisterCount = 0;
    int m_foregroundQueries = 0;
};
