#pragma once

#include "control/input/InputBindingTable.h"
#include "control/input/InputNameTables.h"
#include "core/files/ConfigTokenizer.h"
#include "core/text/TextFormat.h"

#include <cstdint>

/// Where the display texts of inputs come from: the controls and actions string table.
class ControlsTextSource
{
public:
    virtual ~ControlsTextSource() = default;
    virtual const char16_t* GetControlsText(uint32_t id) const = 0;
};

/// The names the keyboard device gives the keys of the keyboard table, in table order.
class KeyDisplayNames
{
public:
    static constexpr size_t kNameChars = 50;

    /// Asks the input service for every key's name; a key it cannot name gets an empty text.
    void Refresh();
    const char16_t* Get(size_t index) const { return index < kKeyboardNameCount ? m_names[index] : u""; }

private:
    char16_t m_names[kKeyboardNameCount][kNameChars + 1] = {};
};

/// The display text of one binding slot.
struct InputBindingText
{
    const char16_t* m_text = nullptr;
    bool m_found = false;
};

/// Reads the binding files of the three domains into a binding table it does not own, answers
/// queries about the bindings, writes them for key mapping, and gives their display texts.
class InputActionMap : public ConfigTokenizer, public ActionButtonTextSource
{
public:
    static constexpr uint32_t kWordBytes = 32;
    static constexpr uint32_t kTextChars = 128;

    explicit InputActionMap(InputBindingTable* table) : m_table(table) {}

    InputBindingTable* GetTable() const { return m_table; }
    void SetTextSource(const ControlsTextSource* texts) { m_texts = texts; }
    const ControlsTextSource* GetTextSource() const { return m_texts; }

    /// Writes the domain's record count and makes every record unbound; refreshes the key names.
    void ResetDomain(int domain);
    /// Reads one binding file into the domain's records; true when at least one action line ended
    /// with at least one binding. A missing file leaves the domain as it is.
    bool ParseBindingFile(int domain, const char* path);
    /// Resets the three domains and reads the files of a device kind (0 keyboard and mouse,
    /// 1 joystick, 2 pad); true when every file gave a binding.
    bool LoadForDeviceKind(int deviceKind);

    /// The record of the action of that short name (any case) in the domain, or null.
    InputBindingRecord* FindRecord(int domain, const char* name) const;
    /// The domain's block (its count word, then its records) and its first id; null for a domain
    /// outside 0-2.
    const uint32_t* GetDomainList(int domain, int* firstId) const;

    bool IsSecondSlotBound(int domain, const char* name) const;
    /// True for a missing action too.
    bool IsButtonAction(int domain, const char* name) const;
    bool IsAxisOnButtons(int domain, const char* name) const;

    void SetButtonBinding(int domain, const char* name, uint32_t code, uint32_t second);
    void SetButtonOnAxis(int domain, const char* name, uint32_t axis, bool positive);
    void SetAxisBinding(int domain, const char* name, uint32_t axis, bool positive);
    void SetAxisOnButtons(int domain, const char* name, uint32_t firstButton, uint32_t secondButton);

    /// The display text of slot 1 or 2 of an action. An axis slot's text is built in a buffer the
    /// next axis text overwrites. Not found: entry 0 of the controls table.
    InputBindingText GetBindingText(int domain, const char* name, int slot);
    /// Slot 1's text in the first domain that has the action; null when none has it.
    const char16_t* GetActionText(const char* name);
    /// Whether the first domain that has the action finds a text for its slot 1 (it is bound).
    bool HasActionText(const char* name);
    /// As GetActionText; for an axis on buttons `second` receives slot 2's text (null without
    /// one), otherwise null.
    const char16_t* GetActionButtonText(const char* actionName, const char16_t** second) override;

    const KeyDisplayNames& GetKeyDisplayNames() const { return m_keyNames; }

    /// The binding files of a device kind, Frontend, Simulation, Visuals; kind 0 for a kind
    /// outside 0-2.
    static const char* const* BindingFiles(int deviceKind);

    /// The one way a device kind's binding files are read: each domain in order, reset right before
    /// its file is parsed, through `map`'s own ResetDomain and ParseBindingFile; true when every
    /// file gave a binding.
    template <typename Map>
    static bool LoadBindingFilesOfKind(Map& map, int deviceKind)
    {
        const char* const* const files = BindingFiles(deviceKind);
        bool parsed = true;
        for (int domain = 0; domain < EInputDomain_Count; ++domain)
        {
            map.ResetDomain(domain);
            parsed = map.ParseBindingFile(domain, files[domain]) && parsed;
        }
        return parsed;
    }

private:
    const char16_t* ControlsText(uint32_t id) const;
    bool ParseBinding(const char* word, InputBinding& slot) const;

    InputBindingTable* m_table;
    const ControlsTextSource* m_texts = nullptr;
    KeyDisplayNames m_keyNames;
    char16_t m_axisText[kTextChars] = {};
};

/// The game's binding table and its map over it, for the whole run.
InputBindingTable& GetGlobalBindingTable();
InputActionMap& GetGlobalActionMap();
