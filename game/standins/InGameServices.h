#pragma once

#include "control/input/Rumble.h"
#include "core/registry/ServiceTypes.h"
#include "world/levels/LevelServiceSeams.h"

#include <cstdint>

// The services the in-game root makes for the life of a level and the services of play the level
// states call, at their least behaviour.

/// The subtitles of films and speech. Service 131. At its least it takes the subtitles of speech
/// from a loaded chunk and keeps them until stopped; drawing them comes with the subtitle stream.
class SubtitlePlayer
{
public:
    /// A subtitle block: the magic, version 1, the offsets of twelve tracks from the block's start
    /// (0 none); a track is its entry count, a cursor, then 24-byte entries.
    static constexpr uint32_t kSubtitleMagic = 0xB308CF10u;
    static constexpr uint32_t kSubtitleVersion = 1;
    static constexpr uint32_t kTracks = 12;
    static constexpr uint32_t kHeaderBytes = 8 + 4 * kTracks;
    static constexpr uint32_t kTrackHeaderBytes = 8;
    static constexpr uint32_t kEntryBytes = 24;

    virtual ~SubtitlePlayer();
    /// Stops the subtitles shown and lets go of the blocks they came from.
    virtual void Stop();
    /// Stops, then takes the subtitles of a loaded chunk: the subtitle block (every track inside
    /// it) and the string table its entries name (UTF-16 text, read in place: the caller keeps both
    /// blocks until Stop). False, with nothing taken, when the block is not a subtitle block or the
    /// table cannot be read.
    virtual bool LoadFromChunk(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes);

    bool IsLoaded() const { return m_loaded; }
    /// The string table of the loaded subtitles (a StringTableManager index), -1 none.
    int GetTextTable() const { return m_textTable; }
    const uint8_t* GetSubtitleBlock() const { return m_subtitles; }
    int GetStopCount() const { return m_stops; }

private:
    void LetGo();

    int m_stops = 0;
    bool m_loaded = false;
    int m_textTable = -1;
    const uint8_t* m_subtitles = nullptr;
};

/// Starts full-motion video from play. Service 158.
class FmvLauncher
{
public:
    virtual ~FmvLauncher() = default;
    /// Starts the film; at its least nothing plays.
    virtual void Play(const char* name) { (void)name; }
};

/// The loading picture with its spinner. Service 160, made by the start-up load and destroyed by
/// the root game state. At its least it only keeps whether it is shown.
class LoadingScreenState
{
public:
    virtual ~LoadingScreenState() = default;
    /// Shows the loading picture, with the alternative caption or the usual one.
    virtual void Show(bool alternativeCaption)
    {
        m_shown = true;
        m_alternativeCaption = alternativeCaption;
    }
    virtual void Hide() { m_shown = false; }
    virtual bool IsShown() const { return m_shown; }

private:
    bool m_shown = false;
    bool m_alternativeCaption = false;
};

TAMSOL_SERVICE_TYPE(EService_SubtitlePlayer, SubtitlePlayer);
TAMSOL_SERVICE_TYPE(EService_FmvLauncher, FmvLauncher);
TAMSOL_SERVICE_TYPE(EService_LoadingScreenState, LoadingScreenState);
