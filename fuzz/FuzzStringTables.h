#pragma once

#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"

/// The string table manager the fuzz targets open tables with: made at the first call and kept in
/// the service table for the life of the run.
inline StringTableManager* FuzzStringTables()
{
    static StringTableManager* const s_strings = [] {
        auto* made = new StringTableManager();
        SetService<StringTableManager>(EService_StringTableManager, made);
        return made;
    }();
    return s_strings;
}
