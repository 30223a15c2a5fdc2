#pragma once

#include "core/app/flow/GameState.h"
#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/input/InputActionHandle.h"

#include <cstdint>
#include <memory>

class ExtrasMoviePlayer;

/// Clears the held presses of the simulation, visuals and front-end action domains that exist, so
/// that a key that ended or skipped a film does nothing more.
void ResetFilmActionDomains();

/// Told when the video state's film has ended (played, skipped or not found).
class VideoFinishedListener
{
public:
    virtual ~VideoFinishedListener() = default;
    virtual void OnVideoFinished() = 0;
};

/// Plays a full-motion video while the game flow waits. Service 156, the root's second child:
/// whoever wants a film hands its name and a listener to the state and switches the root here; at
/// the film's end the state tells the listener and switches the root back to the game flow (133).
/// A mission film is followed by the era's objectives film without leaving the state.
class FmvPlaybackState final : public GameState, private ViewDrawHook
{
public:
    static constexpr uint32_t kNameChars = 64;
    static constexpr const char* kMissionPrefix = "FMV\\MISSION_";
    static constexpr const char* kObjectivesPrefix = "FMV\\OBJECTIVES_";
    static constexpr const char* kObjectivesNow = "FMV\\OBJECTIVES_2008.XMV";
    static constexpr const char* kObjectivesThen = "FMV\\OBJECTIVES_1976.XMV";

    FmvPlaybackState();
    ~FmvPlaybackState() override;

    void Enter() override;
    void Update() override;
    void Exit() override;

    /// Takes the film to play on the next Enter. A name of 64 characters or more is no film: the
    /// state ends at once, as for a film that cannot be opened.
    void Play(const char* name, bool loop, bool holdLastFrame, float lengthLimit);
    void SetListener(VideoFinishedListener* listener) { m_listener = listener; }
    VideoFinishedListener* GetListener() const { return m_listener; }

    const char* GetVideoName() const { return m_name; }
    const char* GetSubtitleName() const { return m_subtitleName; }
    bool GetHoldLastFrame() const { return m_holdLastFrame; }
    bool GetLoop() const { return m_loop; }
    bool GetSubtitleFlag() const { return m_subtitleFlag; }
    const ExtrasMoviePlayer* GetMovie() const { return m_movie.get(); }

private:
    void Draw(RenderView* view) override;
    /// Whether either skip action was pressed this tick (and not held from before).
    bool SkipPressed() const;

    std::unique_ptr<ExtrasMoviePlayer> m_movie;
    VideoFinishedListener* m_listener = nullptr;
    InputActionHandle m_skip{0, nullptr};
    InputActionHandle m_start{0, nullptr};
    int m_skipCountdown = 0;
    float m_lengthLimit = -1.0f;
    char m_name[kNameChars] = {};
    char m_subtitleName[kNameChars] = {};
    bool m_loop = false;
    bool m_holdLastFrame = false;
    bool m_subtitleFlag = false;
    bool m_drawing = false;
};
