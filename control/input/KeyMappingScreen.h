#pragma once

#include "control/input/InputActionMap.h"
#include "control/input/InputBindingTable.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"

#include <cstdint>

/// What the key-mapping pages change in the player's profile. Least: nothing is kept.
class KeyMappingProfile
{
public:
    virtual ~KeyMappingProfile() = default;
    /// 1 for a joystick or pad, else 0.
    virtual void SetVibration(float /*strength*/) {}
    virtual void SetInputDevice(int32_t /*deviceIndex*/) {}
    /// Reloads the game's bindings from the device kind's three binding files and keeps them.
    virtual void LoadBindingFiles(int32_t /*deviceKind*/) {}
    /// Keeps the game's binding table.
    virtual void CaptureBindings() {}
    /// Writes the profile.
    virtual void Save() {}

    static KeyMappingProfile& Get();
    /// Null: the least one again.
    static void Install(KeyMappingProfile* profile);
};

/// The logic behind the options pages that choose the input device and rebind actions (service 163).
/// The pages talk to it through "km_" events and the GUI query channel; it edits a private copy of
/// the binding table, captures the next pressed input, and only on acceptance hands the result to
/// the game and the profile.
class KeyMappingScreen : public EventListener
{
public:
    static constexpr int32_t kRowsPerPage = 10;
    static constexpr int32_t kClosingTicks = 30;
    static constexpr uint32_t kEscape = 1;
    /// Texts of the controls table.
    static constexpr uint32_t kTextUnbound = 0;
    static constexpr uint32_t kTextKeyboard = 3;
    static constexpr uint32_t kTextBeyond = 5;
    static constexpr uint32_t kTextOr = 6;
    static constexpr uint32_t kTextAxis = 7;
    static constexpr uint32_t kTextPad = 10;

    KeyMappingScreen();
    ~KeyMappingScreen() override;
    KeyMappingScreen(const KeyMappingScreen&) = delete;
    KeyMappingScreen& operator=(const KeyMappingScreen&) = delete;

    /// Clears the state and the edit copy and listens to the event dispatcher.
    virtual void Initialise();
    /// One game tick: the closing countdown and the capture.
    virtual void Update();
    /// Stops hearing events before the screen goes.
    virtual void StopListening();
    void OnEvent(const char* name, const char* argument) override;

    /// The section's default bindings of the device kind into the edit copy.
    void LoadDefaultBindings(int32_t deviceKind, int32_t section);
    /// The game's table := the edit copy; the profile keeps it.
    void CommitBindings();

    const InputBindingTable& GetEditCopy() const { return m_edit; }
    InputActionMap& GetEditMap() { return m_map; }
    int32_t GetPage() const { return m_page; }
    int32_t GetPageCount() const { return m_pageCount; }
    int32_t GetRecordCount() const { return m_recordCount; }
    bool IsCapturing() const { return m_capturing; }
    int32_t GetClosingCountdown() const { return m_closing; }
    int32_t GetShownDevice() const { return m_shownDevice; }

private:
    bool HandleDeviceEvent(const char* name);
    bool HandleCustomisationEvent(const char* name, const char* argument);
    void InitSection(const char* argument);
    /// The record index of a row argument, or −1 when it is not a digit or lies beyond the count.
    int32_t RecordOfRow(const char* argument) const;
    const char* ActionOfRecord(int32_t record) const;
    /// The binding text of a record as the pages show it.
    const char16_t* BindingTextOf(const char* action);
    void StartCapture(int32_t record);
    void UpdateCapture();
    void FinishCapture();
    void AcceptDevice();
    const char16_t* ControlsText(uint32_t id) const;

    int32_t m_domain = 0;
    int32_t m_section = 0;
    uint32_t m_capturedCode = 0x8000;
    uint32_t m_firstButton = 0x8000;
    uint32_t m_capturedAxis = 15;
    bool m_positive = false;
    bool m_buttonAction = true;
    bool m_capturing = false;
    bool m_deviceChanged = false;
    bool m_secondStage = false;
    int32_t m_shownDevice = 0;
    int32_t m_entryDevice = 0;
    int32_t m_pageCount = 1;
    int32_t m_page = 0;
    int32_t m_recordCount = 0;
    int32_t m_selected = 0;
    int32_t m_closing = 0;
    bool m_listening = false;
    InputBindingTable m_edit{};
    InputActionMap m_map{&m_edit};
    /// The joined texts of a record ("first or second").
    char16_t m_joined[2 * InputActionMap::kTextChars + 16] = {};
};

TAMSOL_SERVICE_TYPE(EService_KeyMappingScreen, KeyMappingScreen);
