#pragma once

#include "core/time/Job.h"
#include "sound/video/SubtitleFile.h"

#include <cstdint>

class SubtitleTimeSource;
class TextQuadTarget;

/// The timed texts of one subtitle file over a film or a scripted scene: up to twelve tracks, one
/// screen line each, whose entries show while the source's time lies within their windows. The texts
/// come from a string table loaded with the file. The file is read whole by a job of the JobQueue
/// (Load) or taken as an image already in memory (Attach). Object type 17; main thread only.
///
/// Outside data is taken with care: a track whose header lies past the image is left out, a track's
/// count is cut to the entries inside the image, and an entry whose string id lies past the string
/// table, or whose times are not numbers, is never drawn. The cursors live in the stream, so an image
/// may be read-only.
class SubtitleStream final : public Job
{
public:
    /// Placement of the lines, as fractions of the screen.
    static constexpr float kLeft = 0.075f;
    static constexpr float kTop = 0.075f;
    static constexpr float kLineStep = 0.07083333f;
    static constexpr float kWidthLimit = 0.85f;
    /// The source's frames per second.
    static constexpr float kSecondsPerFrame = 0.04f;
    /// The box behind a text: this much wider than the text, starting half of it to the left.
    static constexpr float kBoxMargin = 0.025f;
    static constexpr float kBoxAlpha = 0.5f;
    static constexpr float kTimeTolerance = 0.00001f;

    SubtitleStream() = default;
    ~SubtitleStream() override;
    SubtitleStream(const SubtitleStream&) = delete;
    SubtitleStream& operator=(const SubtitleStream&) = delete;

    /// Loads the string table from the text path and starts reading the subtitle file whole; the
    /// stream's job on the JobQueue (service 9) takes the tracks once the read is over. False (and
    /// inactive) when already active, when the table or the file cannot be opened, or when no queue
    /// takes the job.
    bool Load(SubtitleTimeSource* source, const char* subtitlePath, const char* textPath);
    /// Takes a subtitle image and the UTF-16 text of its string table, both in memory and kept by the
    /// caller until Unload. False (and inactive) when already active, or when the table cannot be
    /// read or the image is no subtitle file.
    bool Attach(SubtitleTimeSource* source, const uint8_t* image, uint32_t imageBytes, char16_t* text,
                uint32_t textBytes);
    /// Lets go of everything: the read under way, the string table, the owned image.
    void Unload();

    /// The job: false while the file's read is under way; then takes the tracks (or unloads the stream
    /// when the file is no subtitle file) and answers true.
    bool Poll() override;

    /// Draws the entries whose windows hold the source's current time into the target.
    void Draw(TextQuadTarget& target);

    /// Whether every entry shows (the player's subtitle option) or only those marked always shown.
    void SetShowAll(bool showAll) { m_showAll = showAll; }
    /// Whether a translucent box is drawn behind each text.
    void SetDrawBox(bool drawBox) { m_drawBox = drawBox; }

    bool IsActive() const { return m_active; }
    /// Active with its tracks taken (the read, if any, is over).
    bool IsReady() const { return m_active && m_image != nullptr && !m_jobPending; }
    int GetTextTable() const { return m_textTable; }
    /// The number of tracks taken and the entries a track holds (0 for a missing track).
    uint32_t TrackCount() const;
    uint32_t EntryCount(uint32_t track) const;
    uint32_t Cursor(uint32_t track) const { return track < SubtitleFile::kTracks ? m_tracks[track].m_cursor : 0; }
    /// The time of the last Draw, seconds.
    float GetTime() const { return m_time; }
    /// Texts drawn since the stream was made, and the string id of the last one.
    uint32_t GetDrawnCount() const { return m_drawnCount; }
    uint32_t GetLastDrawnString() const { return m_lastDrawnString; }

private:
    struct Track
    {
        uint32_t m_entries = 0; ///< the offset of the first entry, 0 for no track
        uint32_t m_count = 0;
        uint32_t m_cursor = 0;
    };

    /// Checks the header and takes every track inside the image; false for a wrong magic or version.
    bool TakeTracks();
    void DrawEntry(TextQuadTarget& target, const SubtitleFile::Entry& entry, uint32_t line);

    SubtitleTimeSource* m_source = nullptr;
    const uint8_t* m_image = nullptr;
    uint8_t* m_ownedImage = nullptr;
    uint32_t m_imageBytes = 0;
    Track m_tracks[SubtitleFile::kTracks];
    float m_time = 0.0f;
    uint32_t m_drawnCount = 0;
    uint32_t m_lastDrawnString = 0;
    int m_textLanguage = 0;
    int m_textTable = -1;
    int m_fileSlot = -1;
    bool m_showAll = false;
    bool m_drawBox = false;
    bool m_active = false;
    bool m_jobPending = false;
};
