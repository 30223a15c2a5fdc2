#pragma once

// Ends a game run once it has drawn its frames of play with the loading settled, however fast the
// job threads that load the level and stream the city run: a run that counted frames from the
// start could spend them all on the loading screen, or take its picture before the view's regions
// had streamed in, on a busy machine.
#include "core/app/application/FrameLoop.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "game/ingame/LevelServices.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"

#include <cstdint>
#include <string>

class SettledPlayFrames
{
public:
    /// Frames in a row with nothing loading before the run may end: several of the streamer's
    /// scheduling slices, each of which would have started a load that was due.
    static constexpr uint32_t kIdleFrames = 30;
    /// The frames the loading may take at most, on a very busy machine.
    static constexpr uint32_t kMostLoadingFrames = 5000;

    /// `playFrames`: the frames of play as a TAMSOL_FRAMES value.
    explicit SettledPlayFrames(const char* playFrames) : m_playFrames(uint32_t(ParseFrameLimit(playFrames))) {}

    /// The TAMSOL_FRAMES value that ends a run whose loading never settles.
    std::string GetFrameLimit() const { return std::to_string(uint64_t(m_playFrames) + kMostLoadingFrames); }
    uint32_t GetPlayFrames() const { return m_playFrames; }

    /// Called once a frame: counts the frames of play and the frames in a row with nothing loading,
    /// and posts "quit" once both are reached.
    void OnFrame()
    {
        const RendererService* const renderer = GetService<RendererService>(EService_RendererService);
        if (m_quitPosted || renderer == nullptr || PlaySession() == nullptr)
            return;
        if (!m_inPlay)
            m_firstPlayFrame = renderer->GetFrameCounter();
        m_inPlay = true;
        m_idleFrames = IsLoadingIdle() ? m_idleFrames + 1 : 0;
        if (renderer->GetFrameCounter() - m_firstPlayFrame < m_playFrames || m_idleFrames < kIdleFrames)
            return;
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("quit");
        m_quitPosted = true;
    }

    bool IsQuitPosted() const { return m_quitPosted; }

private:
    /// No job waits and the city streamer has no load in hand.
    static bool IsLoadingIdle()
    {
        const JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
        if (jobs != nullptr && !jobs->IsIdle())
            return false;
        const SpoolableResourceManager* const spooler = GetSpooler();
        const CityStreamer* const streamer = spooler != nullptr ? spooler->Streamer() : nullptr;
        return streamer == nullptr || streamer->State() == ECityStreamerState_Idle;
    }

    uint32_t m_playFrames = 0;
    uint32_t m_firstPlayFrame = 0;
    uint32_t m_idleFrames = 0;
    bool m_inPlay = false;
    bool m_quitPosted = false;
};
