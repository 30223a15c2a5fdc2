/*
 * Keeps the level list's selection and answers lookups on it. SelectLevel copies a table record
 * into m_current, and the current-level lookups read that copy, so it survives Clear freeing the
 * table. Indices are checked in GetLevel and GetStartPointEntry, which turn one outside the counts
 * into null. The start point selection is separate from the level selection and has "none
 * selected" as one of its positions.
 */
#include "world/levels/LevelData.h"

LevelData& LevelData::Get()
{
    static LevelData s_data;
    return s_data;
}

void LevelData::Clear()
{
    for (std::unique_ptr<LevelRecord>& level : m_levels)
        level.reset();
    m_loaded = false;
    m_levelCount = 0;
    // The entries stay in the array; the zero count alone hides them from GetStartPointEntry.
    m_startPointCount = 0;
}

void LevelData::Reset()
{
    Clear();
    m_currentIndex = 0;
    m_forcedStartLevel = kNoLevel;
    m_zoom = ZoomSettings{};
    for (StartPoint& point : m_startPoints)
        point = StartPoint{};
    m_selectedStartPoint = kNoStartPoint;
    m_playerModelOverride = 0;
    m_current = LevelRecord{};
}

const LevelRecord* LevelData::GetLevel(int32_t index) const
{
    // Load sets the count only after a whole reading, so records of a reading in progress are not
    // visible here.
    if (index < 0 || index >= m_levelCount)
        return nullptr;
    return m_levels[index].get();
}

bool LevelData::SelectLevel(int32_t index)
{
    const LevelRecord* const level = GetLevel(index);
    if (level == nullptr)
        return false;
    m_currentIndex = index;
    m_current = *level;
    return true;
}

void LevelData::SelectNext()
{
    if (m_levelCount == 0)
        return;
    // Clear keeps the index, so it may lie past a shorter list. With 3 levels, 2 and a leftover 7
    // both go to 0.
    SelectLevel(m_currentIndex + 1 >= m_levelCount ? 0 : m_currentIndex + 1);
}

void LevelData::SelectPrevious()
{
    if (m_levelCount == 0)
        return;
    SelectLevel(m_currentIndex <= 0 || m_currentIndex >= m_levelCount ? m_levelCount - 1 : m_currentIndex - 1);
}

int32_t LevelData::GetLevelCompleteMission(int32_t n) const
{
    if (n < 0 || uint32_t(n) >= m_current.m_completeMissionCount)
        return -1;
    return m_current.m_completeMissions[n];
}

bool LevelData::GetLevelStartPoint(Vector4& out) const
{
    if ((m_current.m_flags & LevelRecord::kFlagStartPosition) != 0)
    {
        out = m_current.m_startPosition;
        return true;
    }
    const StartPoint* const point = GetStartPointEntry(m_selectedStartPoint);
    if (point == nullptr)
        return false;
    out = point->m_position;
    return true;
}

const LevelData::StartPoint* LevelData::GetStartPointEntry(int32_t n) const
{
    if (n < 0 || n >= m_startPointCount)
        return nullptr;
    return &m_startPoints[n];
}

const char* LevelData::GetStartPointName() const
{
    const StartPoint* const point = GetStartPointEntry(m_selectedStartPoint);
    return point != nullptr ? point->m_name : "Default";
}

void LevelData::NextStartPoint()
{
    if (m_startPointCount == 0)
        return;
    m_selectedStartPoint = m_selectedStartPoint + 1 >= m_startPointCount ? kNoStartPoint : m_selectedStartPoint + 1;
}

void LevelData::PreviousStartPoint()
{
    if (m_startPointCount == 0)
        return;
    // A selection left from a longer list is treated like none and goes to the last entry.
    if (m_selectedStartPoint == kNoStartPoint || m_selectedStartPoint >= m_startPointCount)
        m_selectedStartPoint = m_startPointCount - 1;
    else
        m_selectedStartPoint = m_selectedStartPoint == 0 ? kNoStartPoint : m_selectedStartPoint - 1;
}

int32_t LevelData::GetBaseMissionId() const
{
    const char* const text = m_current.m_baseLifeEvent;
    int32_t id = 0;
    size_t length = 0;
    for (; length < sizeof m_current.m_baseLifeEvent && text[length] != '\0'; ++length)
    {
        if (text[length] < '0' || text[length] > '9')
            return -1;
        id = id * 10 + (text[length] - '0');
        // Checking after each digit keeps id at 65535 or less before the next multiplication, so
        // the int32_t cannot overflow.
        if (id > 0xFFFF)
            return -1;
    }
    // A length equal to the field size means no terminator was found; an empty text would
    // otherwise pass as id 0.
    return length == 0 || length == sizeof m_current.m_baseLifeEvent ? -1 : id;
}
