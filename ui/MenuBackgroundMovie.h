#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"
#include "sound/video/BinkVideoPlayer.h"

#include <cstdint>

/// A frame of the background movie as the menus draw it.
struct MenuMovieFrame
{
    uint32_t m_texture = 0;
    uint32_t m_videoWidth = 0;
    uint32_t m_videoHeight = 0;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
};

/// The video player the background movie plays through.
class MenuVideoPlayer
{
public:
    virtual ~MenuVideoPlayer() = default;
    virtual bool Initialise() { return true; }
    virtual void Shutdown() {}
    /// Makes the texture frames are decoded into; false when none could be had.
    virtual bool CreateTexture() = 0;
    virtual void ReleaseTexture() = 0;
    virtual bool MayCreateResources() const { return true; }
    virtual bool MayReleaseResources() const { return true; }
    /// Opens the movie and plays it looping, without holding its last frame.
    virtual bool Open(const char* name) = 0;
    virtual void Close() = 0;
    /// Decodes the next frame when it is due; false at the movie's end.
    virtual bool Update() = 0;
    virtual void GetFrame(MenuMovieFrame& out) const = 0;
};

/// The background movie's player over the game's film player.
class BinkMenuVideoPlayer final : public MenuVideoPlayer
{
public:
    bool Initialise() override { return m_player.Initialise(); }
    void Shutdown() override { m_player.Shutdown(); }
    bool CreateTexture() override { return m_player.CreateTexture(); }
    void ReleaseTexture() override { m_player.ReleaseTexture(); }
    bool Open(const char* name) override { return m_player.Open(name) && m_player.Play(true, false); }
    void Close() override { m_player.Close(); }
    bool Update() override
    {
        m_player.UpdateTexture();
        return m_player.Update();
    }
    void GetFrame(MenuMovieFrame& out) const override;

    const BinkVideoPlayer& GetPlayer() const { return m_player; }

private:
    BinkVideoPlayer m_player;
};

/// Plays a looping movie behind front-end screens. Service 84, made by the front end.
class MenuBackgroundMovie
{
public:
    static constexpr uint32_t kNameBytes = 64;
    enum EState
    {
        EState_Idle = 0,
        EState_Open = 1,
        EState_Start = 2,
        EState_Playing = 3,
        EState_Close = 4,
        EState_Release = 5,
    };

    MenuBackgroundMovie() = default;
    virtual ~MenuBackgroundMovie();
    MenuBackgroundMovie(const MenuBackgroundMovie&) = delete;
    MenuBackgroundMovie& operator=(const MenuBackgroundMovie&) = delete;

    /// Takes the player (owned; the film player when null). State 0, no restart, no name.
    virtual void Initialise(MenuVideoPlayer* player = nullptr);
    /// Steps towards idle: true once idle, with the player gone.
    virtual bool Stop();
    /// One frame of the state machine.
    virtual void Step();
    /// A name that differs (case ignored) is taken and the movie restarts; false (nothing changed)
    /// for a name of 64 characters or more.
    virtual bool SetMovie(const char* name);
    virtual bool GetFrame(MenuMovieFrame& out) const;

    EState State() const { return m_state; }
    const char* Name() const { return m_name; }
    bool RestartRequested() const { return m_restart; }

private:
    MenuVideoPlayer* m_player = nullptr;
    EState m_state = EState_Idle;
    char m_name[kNameBytes] = {};
    bool m_restart = false;
};

/// The job that stops the background movie and then destroys its service. Object type 63.
class MenuNullObject final : public Job
{
public:
    bool Poll() override;
};

TAMSOL_SERVICE_TYPE(EService_MenuBackgroundMovie, MenuBackgroundMovie);
