// Reading the level file: LEVEL, STARTPOINTS and GLOBALSETTINGS blocks in the configuration
// grammar. A record enters the table only when its block ends with END; an error anywhere leaves
// the list unloaded and empty, so that the next Load reads the whole file again.
#include "world/levels/LevelData.h"

#include "core/files/DataFileReport.h"
#include "world/levels/QuotedText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
/// Bytes a key or block word is read into.
constexpr uint32_t kWordBytes = 64;

/// The LEVEL keys that take one quoted name, and the field each fills.
struct NameKey
{
    const char* m_key;
    // The array size is part of the pointer type, so only fields of exactly kNameBytes can be
    // listed in the table.
    char (LevelRecord::*m_field)[LevelRecord::kNameBytes];
};

// Adding a plain quoted name to the LEVEL grammar takes only a row here, as ReadLevelKey searches
// this table before its special keys. BaseLifeEvent is stored as text and turned into a number
// only by GetBaseMissionId.
constexpr NameKey kNameKeys[] = {
    {"PauseMenu", &LevelRecord::m_pauseMenu},
    {"TRPauseMenu", &LevelRecord::m_trPauseMenu},
    {"VEditMenu", &LevelRecord::m_vehicleEditorMenu},
    {"VEditTutorialMenu", &LevelRecord::m_vehicleEditorTutorialMenu},
    {"Font", &LevelRecord::m_font},
    {"BaseLifeEvent", &LevelRecord::m_baseLifeEvent},
    {"LifeSpoolFile", &LevelRecord::m_lifeSpoolFile},
    {"MissionTextPackage", &LevelRecord::m_missionTextPackage},
    {"MOOD", &LevelRecord::m_mood},
    {"SpooledVehicles", &LevelRecord::m_spooledVehicles},
    {"GlobalVehicleTextures", &LevelRecord::m_globalVehicleTextures},
    {"Animations", &LevelRecord::m_animations},
    {"Map", &LevelRecord::m_map},
    {"CharacterModels", &LevelRecord::m_characterModels},
    {"Sound", &LevelRecord::m_sound},
    {"HUD", &LevelRecord::m_hud},
    {"Sky", &LevelRecord::m_sky},
};

/// The GLOBALSETTINGS keys that take one number.
struct ZoomKey
{
    const char* m_key;
    float LevelData::ZoomSettings::*m_field;
};

// ZoomColour is not listed because it takes four numbers; ReadGlobalSettings handles it before it
// searches this table.
constexpr ZoomKey kZoomKeys[] = {
    {"ZoomRadius", &LevelData::ZoomSettings::m_radius},
    {"ZoomShape", &LevelData::ZoomSettings::m_shape},
    {"ZoomSpeedThreshold", &LevelData::ZoomSettings::m_speedThreshold},
    {"ZoomSpeedAmount", &LevelData::ZoomSettings::m_speedAmount},
    {"ZoomAmountOverride", &LevelData::ZoomSettings::m_amountOverride},
};

/// Stores the comma-separated decimal ids of a CompleteMissions text; false when the text names
/// more than the record holds (those past it are dropped).
bool ParseCompleteMissions(const char* text, LevelRecord& record)
{
    // Starting from zero makes a repeated CompleteMissions key replace the earlier list instead of
    // adding to it.
    record.m_completeMissionCount = 0;
    bool allKept = true;
    const char* piece = text;
    // Each pass handles the text up to the next comma. "12, 7,,30" gives the pieces "12", " 7", ""
    // and "30", and stores 12, 7 and 30.
    while (*piece != 0)
    {
        const char* const comma = std::strchr(piece, ',');
        const size_t length = comma != nullptr ? size_t(comma - piece) : std::strlen(piece);
        std::string number(piece, length);
        // A blank piece is skipped, since strtoul would turn it into mission 0. Leading blanks
        // before a number do no harm, as strtoul passes over them.
        if (number.find_first_not_of(" \t") != std::string::npos)
        {
            if (record.m_completeMissionCount < LevelRecord::kMaxCompleteMissions)
                record.m_completeMissions[record.m_completeMissionCount++] =
                    uint16_t(std::strtoul(number.c_str(), nullptr, 10));
            else
                allKept = false;
        }
        if (comma == nullptr)
            break;
        // After a trailing comma this points at the terminator, which ends the loop without
        // another piece.
        piece = comma + 1;
    }
    return allKept;
}
} // namespace

/// One reading of the level file.
class LevelData::Reader
{
public:
    Reader(LevelData& data, const char* path, const ConfigTokenizer& tokenizer)
        : m_data(data), m_path(path), m_tokenizer(tokenizer), m_cursor(tokenizer.Buffer())
    {
    }

    /// Reads the whole text; false at the first error (reported).
    bool Run()
    {
        char word[kWordBytes];
        // The block readers share m_cursor with this loop. Each one starts just behind its block
        // word and moves the cursor past its closing word, so the next pass finds the next block.
        for (;;)
        {
            if (m_tokenizer.SkipBlanks(m_cursor) == ECharClass_End)
                return true;
            // The blank skip before found a byte, so a word is there to read.
            (void)m_tokenizer.ReadWord(m_cursor, word, sizeof(word));
            if (EqualsIgnoringCase(word, "LEVEL"))
            {
                // Only a LEVEL block can abort the reading. The other two pass over words they do
                // not know and accept the end of the text as the end of their block.
                if (!ReadLevel())
                    return false;
            }
            else if (EqualsIgnoringCase(word, "STARTPOINTS"))
                ReadStartPoints();
            else if (EqualsIgnoringCase(word, "GLOBALSETTINGS"))
                ReadGlobalSettings();
            else
                return Fail("unknown word \"" + std::string(word) + "\" outside a block");
        }
    }

    int32_t LevelsRead() const { return m_levelsRead; }

private:
    // Returns false in every case, so that a caller can report and abort in one return statement.
    bool Fail(const std::string& reason)
    {
        ReportDataFile(m_path, std::string(), reason.c_str());
        return false;
    }

    bool ReadLevel()
    {
        // The record is built locally and copied into the table only at the end, so an aborted
        // block leaves no half-filled level behind.
        LevelRecord record;
        // The class is taken before the read moves the cursor. It tells the two failures apart: an
        // opening quote without its end, or no quoted id at all.
        const ECharClass idClass = m_tokenizer.SkipBlanks(m_cursor);
        if (!ReadQuotedTextCut(m_tokenizer, m_cursor, record.m_id, sizeof(record.m_id)))
            return Fail(idClass == ECharClass_Quote ? "the text ends inside a level id" : "a LEVEL without its id");
        if (m_tokenizer.SkipBlanks(m_cursor) != ECharClass_Comma)
            return Fail("LEVEL \"" + std::string(record.m_id) + "\" has no comma before its layout file");
        // The blank skip stops on the comma without consuming it, so it is stepped over by hand.
        ++m_cursor;
        if (!ReadQuotedTextCut(m_tokenizer, m_cursor, record.m_layoutFile, sizeof(record.m_layoutFile)))
            return Fail("LEVEL \"" + std::string(record.m_id) + "\" has no layout file");
        // Held back until the level is known to get a slot, so that a refused level cannot become
        // the forced start.
        bool forcedStart = false;
        char key[kWordBytes];
        for (;;)
        {
            if (m_tokenizer.SkipBlanks(m_cursor) == ECharClass_End)
                return Fail("the text ends inside LEVEL \"" + std::string(record.m_id) + "\"");
            // The blank skip before found a byte, so a word is there to read.
            (void)m_tokenizer.ReadWord(m_cursor, key, sizeof(key));
            if (EqualsIgnoringCase(key, "END"))
                break;
            if (!ReadLevelKey(key, record, forcedStart))
                return false;
        }
        // The check waits until END has been read. Refusing the level earlier would leave its keys
        // in the text, and Run would fail on them as unknown words outside a block.
        if (m_levelsRead >= int32_t(kMaxLevels))
        {
            // The table is full: the level is passed over and the file read on.
            ReportDataFile(m_path, std::string(),
                           ("LEVEL \"" + std::string(record.m_id) + "\" is past the " +
                            std::to_string(kMaxLevels) + " levels the list holds: refused")
                               .c_str());
            return true;
        }
        // m_levelsRead is still this level's own index here, as it is raised only by the store
        // below: for the third level it is 2. When several levels ask for ForceStart, the last one
        // kept wins.
        if (forcedStart)
            m_data.m_forcedStartLevel = m_levelsRead;
        m_data.m_levels[m_levelsRead++] = std::make_unique<LevelRecord>(record);
        return true;
    }

    // Called with the cursor just behind the key, and consumes the key's value. A false result has
    // already been reported through Fail and ends the whole reading. forcedStart is only ever set
    // here, not cleared, so the caller must start it at false.
    bool ReadLevelKey(const char* key, LevelRecord& record, bool& forcedStart)
    {
        const std::string where = std::string(key) + " of LEVEL \"" + record.m_id + "\"";
        for (const NameKey& name : kNameKeys)
        {
            if (!EqualsIgnoringCase(key, name.m_key))
                continue;
            // Binding a reference to the array keeps sizeof(field) at the full field size; a plain
            // pointer would give the size of the pointer.
            char (&field)[LevelRecord::kNameBytes] = record.*name.m_field;
            if (!ReadQuotedTextCut(m_tokenizer, m_cursor, field, sizeof(field)))
                return Fail(where + " has no quoted name");
            return true;
        }
        if (EqualsIgnoringCase(key, "StartPosition"))
        {
            // The array starts from the record's own values, so a component that the read does not
            // write keeps what it had.
            float position[4] = {record.m_startPosition.x, record.m_startPosition.y, record.m_startPosition.z,
                                 record.m_startPosition.w};
            m_tokenizer.ReadFloat4(m_cursor, position);
            record.m_startPosition = Vector4(position[0], position[1], position[2], position[3]);
            // With this flag set, GetLevelStartPoint answers with the level's own position and
            // ignores the selected start point.
            record.m_flags |= LevelRecord::kFlagStartPosition;
            return true;
        }
        if (EqualsIgnoringCase(key, "Era"))
        {
            char era[LevelRecord::kNameBytes];
            if (!ReadQuotedTextCut(m_tokenizer, m_cursor, era, sizeof(era)))
                return Fail(where + " has no quoted era");
            // Any quoted text other than THEN selects the present era, without a report.
            record.m_era = EqualsIgnoringCase(era, "THEN") ? LevelRecord::kEraThen : LevelRecord::kEraNow;
            return true;
        }
        if (EqualsIgnoringCase(key, "CompleteMissions"))
        {
            char ids[kCompleteMissionsBytes];
            if (!ReadQuotedTextCut(m_tokenizer, m_cursor, ids, sizeof(ids)))
                return Fail(where + " has no quoted list");
            // Too many ids are reported but do not fail the level: it keeps the first
            // kMaxCompleteMissions of them.
            if (!ParseCompleteMissions(ids, record))
                ReportDataFile(m_path, std::string(),
                               (where + " names more than " + std::to_string(LevelRecord::kMaxCompleteMissions) +
                                " missions: the rest are refused")
                                   .c_str());
            return true;
        }
        const bool enable = EqualsIgnoringCase(key, "ENABLE");
        if (enable || EqualsIgnoringCase(key, "DISABLE"))
        {
            char option[kWordBytes] = {};
            if (!m_tokenizer.ReadWord(m_cursor, option, sizeof(option)))
                return Fail(where + " has no option");
            uint32_t bit = 0;
            if (EqualsIgnoringCase(option, "OLDLEVEL"))
                bit = LevelRecord::kFlagOldLevel;
            else if (EqualsIgnoringCase(option, "PlayerCharacterOnly"))
                bit = LevelRecord::kFlagPlayerCharacterOnly;
            else if (enable && EqualsIgnoringCase(option, "ForceStart"))
            {
                // ForceStart concerns the list and not the record, so it has no flag bit and
                // leaves through the output parameter. It is matched only after ENABLE; DISABLE
                // ForceStart ends as an unknown option.
                forcedStart = true;
                return true;
            }
            else
                return Fail(where + " has the unknown option \"" + option + "\"");
            // Only the named bit changes, so options add up over several lines, and the last
            // ENABLE or DISABLE of one option decides.
            record.m_flags = enable ? (record.m_flags | bit) : (record.m_flags & ~bit);
            return true;
        }
        return Fail("unknown key \"" + std::string(key) + "\" in LEVEL \"" + record.m_id + "\"");
    }

    void ReadStartPoints()
    {
        char word[kWordBytes];
        // Declared outside the loop so that it carries the last point's position over to the next
        // one.
        Vector4 position(0.0f, 0.0f, 0.0f, 1.0f);
        for (;;)
        {
            const ECharClass next = m_tokenizer.SkipBlanks(m_cursor);
            if (next == ECharClass_End)
                return;
            if (next == ECharClass_Quote)
            {
                StartPoint point;
                if (!ReadQuotedTextCut(m_tokenizer, m_cursor, point.m_name, sizeof(point.m_name)))
                    return;   // the text ends inside the name: the block ends with it
                // A component that the read does not write repeats the previous point's value; for
                // the first point that is (0, 0, 0, 1).
                float values[4] = {position.x, position.y, position.z, position.w};
                m_tokenizer.ReadFloat4(m_cursor, values);
                position = Vector4(values[0], values[1], values[2], values[3]);
                point.m_position = position;
                // The name and position have been consumed by now, so a refused point leaves the
                // cursor at the next entry, and later points are still read and reported.
                if (m_data.m_startPointCount < int32_t(kMaxStartPoints))
                    m_data.m_startPoints[m_data.m_startPointCount++] = point;
                else
                    ReportDataFile(m_path, std::string(),
                                   ("start point \"" + std::string(point.m_name) + "\" is past the " +
                                    std::to_string(kMaxStartPoints) + " the list holds: refused")
                                       .c_str());
                continue;
            }
            // The blank skip before found a byte, so a word is there to read.
            (void)m_tokenizer.ReadWord(m_cursor, word, sizeof(word));
            // Any other word is dropped and the loop goes on to the next entry.
            if (EqualsIgnoringCase(word, "ENDSTARTPOINTS"))
                return;
        }
    }

    void ReadGlobalSettings()
    {
        char word[kWordBytes];
        // Settings go straight into the list's data, not into a local copy. Load puts the defaults
        // back when the reading fails later on.
        ZoomSettings& zoom = m_data.m_zoom;
        while (m_tokenizer.SkipBlanks(m_cursor) != ECharClass_End)
        {
            // The blank skip before found a byte, so a word is there to read.
            (void)m_tokenizer.ReadWord(m_cursor, word, sizeof(word));
            if (EqualsIgnoringCase(word, "ENDGLOBALSETTINGS"))
                return;
            if (EqualsIgnoringCase(word, "ZoomColour"))
            {
                m_tokenizer.ReadFloat4(m_cursor, zoom.m_colour);
                // The fourth component is fixed at 1, whatever the file gives for it.
                zoom.m_colour[3] = 1.0f;
                continue;
            }
            // A word that matches no key falls out of this loop and is passed over without a
            // report.
            for (const ZoomKey& key : kZoomKeys)
            {
                if (EqualsIgnoringCase(word, key.m_key))
                {
                    // A value missing from the file leaves the setting at its default.
                    (void)m_tokenizer.ReadFloat(m_cursor, zoom.*key.m_field);
                    break;
                }
            }
        }
    }

    LevelData& m_data;
    const char* m_path;
    // Held by reference, and m_cursor points into its buffer, so the tokenizer must outlive the
    // reader. Load keeps both on its stack.
    const ConfigTokenizer& m_tokenizer;
    const char* m_cursor;
    // Both the count of levels stored and the next free slot. The list's own m_levelCount stays 0
    // until Load takes this over.
    int32_t m_levelsRead = 0;
};

bool LevelData::Load(const char* path)
{
    // A loaded list is kept whatever path is given; reading another file needs a Clear or Reset
    // first.
    if (m_loaded)
        return true;
    ConfigTokenizer tokenizer;
    // The file is opened before anything is cleared, so a failure here leaves the tables and
    // settings as they were.
    if (tokenizer.LoadFile(path) == nullptr || !tokenizer.IsLoaded())
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    // A reading starts from empty tables: what an earlier, aborted reading left is gone.
    Clear();
    // Clear does not touch the forced start or the zoom settings, so they are reset separately,
    // here and after a failed reading.
    m_forcedStartLevel = kNoLevel;
    m_zoom = ZoomSettings{};
    Reader reader(*this, path, tokenizer);
    if (!reader.Run())
    {
        // Drops the levels and start points stored before the error. m_levelCount is still 0 at
        // this point, but the records themselves are already in the table.
        Clear();
        m_forcedStartLevel = kNoLevel;
        m_zoom = ZoomSettings{};
        return false;
    }
    m_levelCount = reader.LevelsRead();
    if (m_levelCount == 0)
        ReportDataFile(path, std::string(), "holds no level");
    // The index outlives Clear, so a reload selects the same level again, with a fresh copy of its
    // record. If index 5 meets a list of 3 levels, the defaults become current and the index stays
    // 5 until the next selection.
    if (!SelectLevel(m_currentIndex))
        m_current = LevelRecord{};
    // A file without levels is reported but still counts as loaded, so later calls do not read it
    // again.
    m_loaded = true;
    return true;
}
