#pragma once

#include "sound/video/SubtitleTimeSource.h"

#include <cstdint>
#include <string>
#include <memory>

class VideoStream;
class VideoTexture;

/// A film's frame as its drawers read it: the frame number (the subtitle clock), the film's size,
/// the texture's size, and the texture's draw handle.
struct VideoFrameInfo
{
    uint32_t m_frame = 0;
    float m_videoWidth = 0.0f;
    float m_videoHeight = 0.0f;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    bool m_flagA = false;
    bool m_flagB = false;
    uint32_t m_texture = 0;
};

/// Plays one film into a texture: opens it with its sound on the sound system's device, on the
/// sound track of the audio language, decodes each frame when its time comes into a 1024 x 512
/// texture of 32-bit pixels (the frame in its top-left corner), and reports the frame number, which
/// is also the clock of the film's subtitles. Object type 16; main thread only.
class BinkVideoPlayer : public SubtitleTimeSource
{
public:
    static constexpr uint32_t kTextureWidth = 1024;
    static constexpr uint32_t kTextureHeight = 512;
    /// The draw handle before the texture has given one.
    static constexpr uint32_t kNoDrawHandle = 0xFFFF0000u;
    /// Updates a playing film waits for its texture; a film still without one then ends, refused.
    static constexpr int kMostUpdatesWithoutTexture = 4;
    /// Why a film was refused or ended early (a frame that cannot be had, no texture to show it).
    static constexpr const char* kNoFilmRefusal = "no such film";
    static constexpr const char* kFrameRefusal = "a frame cannot be decoded";
    static constexpr const char* kTextureRefusal = "no texture to show it in";

    BinkVideoPlayer();
    ~BinkVideoPlayer() override;
    BinkVideoPlayer(const BinkVideoPlayer&) = delete;
    BinkVideoPlayer& operator=(const BinkVideoPlayer&) = delete;

    /// Ready and reset; true.
    bool Initialise();
    /// Closes and is no longer ready.
    void Shutdown();
    /// Opens the film the game path names with the sound track of the audio language (track 0 when
    /// the film has fewer tracks; silent without tracks or without a sound device), at the master
    /// level times the effects level. False, and closed, when the film cannot be opened.
    bool Open(const char* path);
    /// Starts the open film: decodes its first frame and moves on.
    bool Play(bool loop, bool holdLastFrame);
    /// Once a frame by the owner: decodes and copies the frame when its time has come. False once a
    /// film that neither loops nor holds has ended (its texture is then released), or when a frame
    /// cannot be decoded or no texture came within kMostUpdatesWithoutTexture updates (the film
    /// ends as if it had played, refused).
    bool Update();
    /// The texture's side: makes the texture when a playing film has none; otherwise, after a
    /// decode, takes the draw handle and marks the texture refreshed.
    void UpdateTexture();
    /// Makes the texture now (the menus make it before they open the film); true when there is one.
    bool CreateTexture();
    void ReleaseTexture();
    /// False unless ready, open, playing and with a texture.
    bool GetVideoInfo(VideoFrameInfo& out) const;
    /// Closes the film and resets; true when ready.
    bool Close();

    bool CurrentFrame(uint32_t& frame) override;

    /// Why the last film was refused at Open or ended early; "" when it was not. Kept through Close
    /// until the next Open.
    const char* GetRefusal() const { return m_refusal.c_str(); }
    bool IsReady() const { return m_ready; }
    bool IsOpen() const { return m_stream != nullptr; }
    bool IsPlaying() const { return m_playing; }
    bool HasTexture() const { return m_texture != nullptr; }
    const VideoTexture* GetTexture() const { return m_texture.get(); }
    bool IsTextureRefreshed() const { return m_textureRefreshed; }
    /// The sound track the audio language chose, made 0 when the film has fewer; -1 silent.
    int GetSoundTrack() const { return m_soundTrack; }
    /// The track volume set at Open, 0 to 32768.
    int GetTrackVolume() const { return m_trackVolume; }
    /// The sound track for an audio language: languages 1-4 play tracks 1-4, the others track 0.
    static int TrackForLanguage(int language);

private:
    /// No film, no texture, every flag clear, the sound track from the audio language.
    void Reset();
    /// The same, the texture kept.
    void ResetFilm();

    std::unique_ptr<VideoStream> m_stream;
    std::unique_ptr<VideoTexture> m_texture;
    uint32_t m_drawHandle = kNoDrawHandle;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_soundTrack = 0;
    int m_trackVolume = 0;
    int m_updatesWithoutTexture = 0;
    std::string m_refusal;
    bool m_ready = false;
    bool m_playing = false;
    bool m_loop = false;
    bool m_firstFrame = false;
    bool m_frameDecoded = false;
    bool m_textureRefreshed = false;
    bool m_holdLastFrame = false;
    /// A held film's last frame is on the texture: nothing more is decoded (a stream has no frame
    /// after its last) until the film is stopped.
    bool m_holding = false;
};
