#pragma once

#include "sound/video/BinkVideoPlayer.h"

#include <cstdint>
#include <memory>
#include <string>

class RenderView;
class SubtitleStream;

/// Plays one full-motion video for the video state: the film player, the film's subtitles, the
/// volumes of the film's sound, and the fade of picture and music at the end. Step drives it
/// through its steps (0-6) and answers true once finished. Object type 93; main thread only.
class ExtrasMoviePlayer
{
public:
    /// The fade lost per tick while fading, and the level at which the film closes.
    static constexpr float kFadeStep = 0.05f;
    static constexpr float kFadeEnd = -0.2f;
    static constexpr float kFadeTolerance = 0.0001f;
    /// The height the picture's letterbox is reckoned against: a frame this tall fills the screen.
    static constexpr float kFullHeight = 480.0f;
    /// The sound groups the film's sound and music play in.
    static constexpr int kFilmGroup = 3;
    static constexpr int kMusicGroup = 2;
    enum EStep
    {
        EStep_MakeView = 0,
        EStep_Play = 1,
        EStep_Running = 2,
        EStep_Fading = 3,
        EStep_Close = 4,
        EStep_Restore = 5,
        EStep_Finished = 6,
    };

    ExtrasMoviePlayer();
    virtual ~ExtrasMoviePlayer();
    ExtrasMoviePlayer(const ExtrasMoviePlayer&) = delete;
    ExtrasMoviePlayer& operator=(const ExtrasMoviePlayer&) = delete;

    /// The picture, letterboxed, faded, and the subtitles over it.
    virtual void Draw(RenderView& view);
    /// Opens the film (finished at once when it cannot be opened) and loads its subtitles from the
    /// subtitle name (none when empty or when there is no such file) with the texts of
    /// SubtitleTextPath.
    virtual void Start(const char* videoName, const char* subtitleName, bool loop, bool holdLastFrame,
                       float lengthLimit, bool subtitleFlag);
    /// Once a tick before Step: the texture's side of the player, the fade and the music's volume.
    virtual void Update();
    /// The film fades out and closes (once it runs, when asked before).
    virtual void RequestStop();
    /// One step; true when finished.
    virtual bool Step();

    EStep GetStep() const { return m_step; }
    float GetFade() const { return m_fade; }
    const BinkVideoPlayer& GetPlayer() const { return m_player; }
    const SubtitleStream* GetSubtitles() const { return m_subtitles.get(); }
    /// The string table the subtitles were loaded with (empty without subtitles).
    const std::string& GetTextName() const { return m_textName; }

private:
    void RestoreSettings();
    /// A film refused or ended early says so on one line of the standard error stream, with its name.
    void ReportRefusal() const;

    BinkVideoPlayer m_player;
    std::string m_name;
    bool m_viewMade = false;
    std::unique_ptr<SubtitleStream> m_subtitles;
    std::string m_textName;
    float m_savedGroupVolumes[2] = {1.0f, 1.0f}; ///< groups 3 and 2
    float m_fade = 1.0f;
    float m_lengthLimit = -1.0f;
    bool m_loop = false;
    bool m_holdLastFrame = false;
    bool m_savedSubtitleOption = false;
    bool m_subtitleOptionChanged = false;
    bool m_volumesSaved = false;
    bool m_stopRequested = false;
    EStep m_step = EStep_Finished;
};

/// The string table of a subtitle file's texts: "LANG:", the subtitle name without a folder
/// prefix of its own, its last three characters "TXT".
std::string SubtitleTextPath(const char* subtitleName);
/// Whether the subtitle file can be opened: a film without one plays without subtitles.
bool SubtitleFileExists(const char* subtitleName);
