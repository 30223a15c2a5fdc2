#pragma once

#include <cstdint>
#include <memory>

class AudioDevice;

/// One sound track of a film as its stream decodes it.
struct VideoTrackFormat
{
    uint32_t m_rate = 0; ///< samples per second
    uint32_t m_channels = 0;
};

/// What an open film is: its picture size, its length in frames at its rate, and its sound tracks.
struct VideoInfo
{
    static constexpr uint32_t kMaxTracks = 8;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_frameCount = 0;
    float m_frameRate = 0.0f;
    uint32_t m_trackCount = 0;
    VideoTrackFormat m_tracks[kMaxTracks];
};

/// One open film: its frames are decoded in order, each when its time has come, copied as 32-bit
/// BGRA pixels into the caller's buffer, and its chosen sound track plays alongside. Frames are
/// numbered at 25 a second from the film's start. Main thread only.
class VideoStream
{
public:
    /// The numbering of frames: frame n is shown n / kFramesPerSecond seconds into the film.
    static constexpr uint32_t kFramesPerSecond = 25;
    /// The track volume scale: full volume.
    static constexpr int kFullVolume = 32768;

    virtual ~VideoStream() = default;

    virtual void GetInfo(VideoInfo& out) const = 0;
    /// The frame last decoded (0 before the first): what shows now.
    virtual uint32_t GetFrameNumber() const = 0;
    /// True while the current frame's time has not come yet (the film's clock starts at the first
    /// decode and stands still while paused).
    virtual bool IsWaiting() = 0;
    /// Decodes the current frame; false when it could not be had (the film is damaged or cut short).
    virtual bool DecodeFrame() = 0;
    /// Copies the last decoded frame into `destination` (rows of `pitch` bytes, at most `rows` of
    /// them), as 32-bit BGRA pixels. Copy-all asks for the whole frame; otherwise the stream may
    /// copy only what changed. False when no frame has been decoded or the frame does not fit.
    virtual bool CopyToBuffer(void* destination, uint32_t pitch, uint32_t rows, bool copyAll) = 0;
    /// Moves on to the next frame; from the last frame back to the first.
    virtual void NextFrame() = 0;
    virtual bool IsLastFrame() const = 0;
    /// The chosen sound track's volume, 0 to kFullVolume.
    virtual void SetTrackVolume(int volume) = 0;
    /// Stops the film's clock and its sound, or lets them go on.
    virtual void Pause(bool paused) = 0;
    /// Lets the film and its sound go; later calls do nothing.
    virtual void Close() = 0;
};

/// Opens films. Paths are the host paths the game's file layer resolved; the files are read
/// through the host file system. The sound of a film goes to the output device given, or nowhere.
class VideoSystem
{
public:
    virtual ~VideoSystem() = default;

    /// Where films' sound plays from now on (null: films are silent).
    virtual void SetSoundOutput(AudioDevice* device) = 0;
    /// The film's number of sound tracks; -1 when it is no film this system plays.
    virtual int CountSoundTracks(const char* path) = 0;
    /// Opens the film with one of its sound tracks playing (-1: silent). Null when the file is no
    /// film this system plays, or the track does not exist.
    virtual std::unique_ptr<VideoStream> Open(const char* path, int soundTrack) = 0;
    /// Why the last refused file was refused, in a few words ("" when nothing was refused yet).
    virtual const char* GetRefusal() const = 0;
};
