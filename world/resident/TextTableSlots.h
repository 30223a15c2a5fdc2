#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <cstdint>

/// Service 166: up to four named string tables kept open for the front end, the pause menu, the
/// profile screens and the in-game view, reopened by name when the text language changes.
class TextTableSlots
{
public:
    static constexpr int kSlotCount = 4;
    static constexpr uint32_t kNameBytes = 260;
    static constexpr int kNoTable = -1;
    /// What a slot without a table, or an id without a text, answers.
    static constexpr const char16_t* kFallbackText = u"no localised or non-localised string available";

    virtual ~TextTableSlots();

    /// Stores the name in slot n and opens the table (a table open there before is closed); false
    /// for a slot outside 0-3, a name that does not fit, or a table that cannot be opened.
    virtual bool Open(int n, const char* name);
    /// The text of slot n's table; the fallback text, never null, for a closed slot, a slot
    /// outside 0-3 or an id without a text.
    virtual const char16_t* GetText(int n, uint32_t id) const;
    /// Slot n's string table handle; kNoTable when closed or outside 0-3.
    virtual int GetTableHandle(int n) const;
    /// Closes slot n's table (the name is kept).
    virtual void Close(int n);
    virtual void ReleaseAll();
    /// When `language` differs from the one the slots were opened in, stores it and reopens every
    /// open slot by its name.
    virtual void ReloadOnLanguageChange(int language);

    const char* GetName(int n) const { return n >= 0 && n < kSlotCount ? m_slots[n].m_name : ""; }
    int GetLanguage() const { return m_language; }

private:
    struct Slot
    {
        int m_handle = kNoTable;
        char m_name[kNameBytes] = {};
    };

    int m_language = 0;
    Slot m_slots[kSlotCount];
};

TAMSOL_SERVICE_TYPE(EService_TextTableSlots, TextTableSlots);
