// Fuzz target: one text read as the level file. Whatever it holds, the list stays within its
// tables, a failed load leaves it empty, and selection and start points stay inside them.
#include "fuzz/FuzzCheck.h"
#include "core/files/DataFileReport.h"
#include "core/files/MemoryConfigFiles.h"
#include "world/levels/LevelData.h"

#include <cstring>
#include <string>

namespace
{
// Takes the report hook's place for the length of a run, so that malformed text, the usual input
// here, is reported nowhere.
void Quiet(const char*)
{
}

// Searches the whole array for a zero byte, since a text that fills its array without one would
// send later string reads past its end.
void CheckText(const char* text, size_t capacity)
{
    Check(std::memchr(text, 0, capacity) != nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&Quiet);
    MemoryConfigFiles files;
    ConfigFilesScope scope(&files);
    // The explicit length keeps zero bytes inside the input, so the parser meets them too; the
    // file has to be registered before Load looks for it.
    files.Add(LevelData::kLevelFilePath, std::string(reinterpret_cast<const char*>(data), size));
    LevelData list;
    const bool loaded = list.Load();
    Check(loaded == list.IsLoaded());
    Check(list.GetLevelCount() >= 0 && list.GetLevelCount() <= int32_t(LevelData::kMaxLevels));
    Check(list.GetStartPointCount() >= 0 && list.GetStartPointCount() <= int32_t(LevelData::kMaxStartPoints));
    if (!loaded)
        Check(list.GetLevelCount() == 0 && list.GetLevel(0) == nullptr && list.GetForcedStartLevel() == -1);
    // The added term is 1 only for an empty list: with no levels -1 and 0 pass, with three levels
    // -1 to 2.
    Check(list.GetForcedStartLevel() >= -1 && list.GetForcedStartLevel() < list.GetLevelCount() + (list.GetLevelCount() == 0));
    for (int32_t i = 0; i < list.GetLevelCount(); ++i)
    {
        const LevelRecord* level = list.GetLevel(i);
        Check(level != nullptr);
        CheckText(level->m_id, sizeof(level->m_id));
        CheckText(level->m_layoutFile, sizeof(level->m_layoutFile));
        CheckText(level->m_hud, sizeof(level->m_hud));
        Check(level->m_completeMissionCount <= LevelRecord::kMaxCompleteMissions);
        Check(level->m_era == 0 || level->m_era == 1);
    }
    for (int32_t i = 0; i < list.GetStartPointCount(); ++i)
        CheckText(list.GetStartPointEntry(i)->m_name, LevelData::kStartPointNameBytes);
    // Both selections are stepped even when the load failed; with no levels the index must still
    // not go below 0.
    for (int step = 0; step < 70; ++step)
    {
        list.SelectNext();
        list.NextStartPoint();
        Check(list.GetCurrentIndex() >= 0 && (list.GetLevelCount() == 0 || list.GetCurrentIndex() < list.GetLevelCount()));
        Check(list.GetStartPointName() != nullptr);
        Vector4 at{};
        list.GetLevelStartPoint(at);
    }
    SetDataReportHook(nullptr);
    return 0;
}
