#pragma once

#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "sound/video/SubtitleTimeSource.h"

#include <cstdint>

class SubtitleStream;

/// Whether the player switched subtitles on in the options (the profile's settings flags).
class SubtitleOption
{
public:
    virtual ~SubtitleOption() = default;
    virtual bool AreSubtitlesOn() const = 0;
};

/// Shows timed subtitles over the game picture while a scripted scene, a tutorial, speech or music
/// plays. It owns the subtitle stream, decides when it runs and is its clock: 120 world steps a
/// second become 25 frames a second. It draws as a hook of the viewport updater's screen view and
/// listens for "start_subs" and "music_started". Service 131, made by the in-game root; main thread
/// only.
class SubtitlePlayer : public SubtitleTimeSource, private ViewDrawHook, public EventListener
{
public:
    /// Characters of the file name buffers, the terminating zero included.
    static constexpr uint32_t kNameBytes = 64;
    /// The settings flags bit of the subtitle option.
    static constexpr uint8_t kSubtitlesOnFlag = 0x40;

    /// Makes the stream (object type 17), enabled, and hooks onto the viewport updater (service 128)
    /// and the event dispatcher (service 16) when they exist.
    SubtitlePlayer();
    /// Unhooks and deletes the stream.
    ~SubtitlePlayer() override { Release(); }
    SubtitlePlayer(const SubtitlePlayer&) = delete;
    SubtitlePlayer& operator=(const SubtitlePlayer&) = delete;

    /// Stops, then opens "<name>.SBN" with its texts "LANG:<name>.TXT". False (unloaded) when either
    /// cannot be opened, or when a name does not fit its buffer (refused with a line).
    virtual bool Load(const char* name) { return LoadFiles(name); }
    /// Stops, then takes the subtitles of a loaded chunk: the subtitle block and the UTF-16 text of
    /// its string table, both kept by the caller until Stop. False (unloaded) when the block is no
    /// subtitle block or the table cannot be read.
    virtual bool LoadFromChunk(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes)
    {
        return AttachBlocks(subtitles, subtitleBytes, text, textBytes);
    }
    /// Plays when loaded, not playing and enabled.
    virtual void Start() { StartPlaying(); }
    /// Not playing, not loaded, the clock at 0; the stream lets go of its files.
    virtual void Stop() { StopPlaying(); }
    /// Once per world step while loaded, playing and enabled: hands the option to the stream and
    /// counts the step.
    virtual void Step() { CountStep(); }
    /// The map page turns the subtitles off while it is open.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    /// Where the option is read; without one the subtitles are taken as switched on.
    void SetOption(const SubtitleOption* option) { m_option = option; }

    /// The clock: the steps counted, as 25 Hz frames. False without a stream.
    bool CurrentFrame(uint32_t& frame) override { return ReadClock(frame); }
    /// "start_subs" plays; "music_started" plays when loaded (names compared ignoring case).
    void OnEvent(const char* name, const char* argument) override { TakeEvent(name, argument); }
    /// Draws the stream's current subtitles while loaded, playing and enabled.
    void Draw(RenderView* view) override { DrawSubtitles(view); }

    bool IsLoaded() const { return m_loaded; }
    bool IsPlaying() const { return m_playing; }
    bool IsEnabled() const { return m_enabled; }
    uint32_t GetStepCount() const { return m_steps; }
    SubtitleStream* GetStream() const { return m_stream; }
    /// The string table of the loaded subtitles, -1 none.
    int GetTextTable() const;
    int GetStopCount() const { return m_stops; }

private:
    // The world and the control libraries reach the player through the service table without
    // linking the HUD: its virtual operations are defined in the class and forward to these.
    void Release();
    bool LoadFiles(const char* name);
    bool AttachBlocks(const uint8_t* subtitles, uint32_t subtitleBytes, char16_t* text, uint32_t textBytes);
    void StartPlaying();
    void StopPlaying();
    void CountStep();
    bool ReadClock(uint32_t& frame);
    void TakeEvent(const char* name, const char* argument);
    void DrawSubtitles(RenderView* view);

    SubtitleStream* m_stream = nullptr;
    uint32_t m_steps = 0;
    bool m_playing = false;
    bool m_loaded = false;
    bool m_enabled = true;
    const SubtitleOption* m_option = nullptr;
    int m_stops = 0;
    bool m_hooked = false;
    bool m_listening = false;
};

TAMSOL_SERVICE_TYPE(EService_SubtitlePlayer, SubtitlePlayer);
