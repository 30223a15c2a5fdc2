/*
 * Keeps an entry's data only when its version and contents pass the kind's rule, and sends the
 * manager's listeners an event at attach and at detach, whatever the outcome.
 */
#include "world/chunks/ChunkHandler.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "world/chunks/ChunkManager.h"

#include <string>

void ChunkHandler::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    m_data = DataBounds();
    const uint8_t version = archive.EntryVersion(entryIndex);
    const DataBounds data = archive.EntryBounds(entryIndex);
    if (version < m_rule.m_minVersion || version > m_rule.m_maxVersion)
        ReportLoadedEntry(entryIndex, m_rule.m_tag, ("version " + std::to_string(version) + " is not read").c_str());
    else if (data.IsEmpty() || (m_rule.m_check != nullptr && !m_rule.m_check(data)))
        ReportLoadedEntry(entryIndex, m_rule.m_tag, "holds offsets or counts outside its data");
    else
    {
        m_data = data;
        OnDataKept();
    }
    // Also sent for a refused entry, so listeners must check HasData.
    m_manager.NotifyListeners(ResourceEvent{ResourceEvent::EEvent_Attached, this, m_rule.m_objectType});
}

void ChunkHandler::DetachChunk()
{
    m_manager.NotifyListeners(ResourceEvent{ResourceEvent::EEvent_Detached, this, m_rule.m_objectType});
    // Runs after a refused attach too, with Data empty.
    OnDataReleasing();
    m_data = DataBounds();
}
