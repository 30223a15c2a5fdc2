#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"

#include <string>
#include <string_view>

/// Remembers the save in use and writes it again. Service 188. Until the save screens run it the
/// current save is the one named on the command line; it keeps no file times to compare.
class ProfileAutosaveState
{
public:
    virtual ~ProfileAutosaveState() = default;
    /// Makes `name` the save that SaveNow writes.
    virtual void SetCurrentSave(std::u16string_view name);
    virtual void ClearCurrentSave();
    bool HasCurrentSave() const { return m_hasCurrentSave; }
    const std::u16string& GetCurrentSave() const { return m_currentSave; }
    /// Writes the profile's save at once (the save in use, or none yet).
    virtual void SaveNow();
    /// Writes asked for so far, with or without a save in use.
    int GetSaveCount() const { return m_saves; }

private:
    std::u16string m_currentSave;
    bool m_hasCurrentSave = false;
    int m_saves = 0;
};

TAMSOL_SERVICE_TYPE(EService_ProfileAutosaveState, ProfileAutosaveState);
