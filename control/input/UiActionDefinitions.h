#pragma once

#include "core/files/ConfigTokenizer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstddef>
#include <cstdint>

/// The actions the key-mapping pages list, by section, read from "Input\ActionDefsForUI.txt";
/// also the game's door to the global bindings for the profile. Service 164.
class UiActionDefinitions : public ConfigTokenizer
{
public:
    static constexpr uint32_t kRecordsPerSection = 64;
    static constexpr uint32_t kActionNameBytes = 64;
    static constexpr size_t kBindingTableSize = 1284;
    static constexpr int kDomainCount = 3;
    static constexpr const char* kFileName = "Input\\ActionDefsForUI.txt";

    enum ESection
    {
        ESection_Frontend = 0,
        ESection_Vehicle = 1,
        ESection_Visual = 2,
        ESection_Character = 3,
        ESection_Count = 4,
    };

    struct Record
    {
        int32_t m_displayTextId = 0;
        char m_actionName[kActionNameBytes] = {};
    };

    struct Section
    {
        Record m_records[kRecordsPerSection];
        uint32_t m_count = 0;
    };

    ~UiActionDefinitions() override = default;

    /// Reads the definitions file; a missing file leaves every section empty. A section of unknown
    /// name is skipped, and records past the 64th of a section are read but not kept.
    virtual void LoadUiDefinitions();
    /// Reads the definitions from a given file.
    bool LoadFrom(const char* path);

    const Section& GetSection(int section) const;

    // The global bindings, as the profile reaches them.
    /// Makes every action of a domain (0 Frontend, 1 Simulation, 2 Visuals) unbound.
    virtual void ResetDomain(int domain);
    /// Reads a domain's bindings from a binding file; false when no action line took a binding.
    virtual bool ParseBindingFile(int domain, const char* path);
    /// The 1284-byte binding table of the three domains.
    virtual const uint8_t* GetBindingTable() const;
    /// Takes a stored binding table (the user configuration's) byte for byte. Its records are
    /// checked when the domains read them.
    virtual void SetBindingTable(const uint8_t* table);

private:
    Section m_sections[ESection_Count];
};

TAMSOL_SERVICE_TYPE(EService_InputActionMap, UiActionDefinitions);
