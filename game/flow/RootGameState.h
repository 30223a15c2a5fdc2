#pragma once

#include "core/app/flow/CompositeGameState.h"

#include <memory>

class MenuActionInputs;
class MenuScreenLayer;
class RendererChunkReceiver;

/// The root of the tree of game states (service 132, made and entered by the GameRoot). Its
/// children are the game flow's proxy (133) and the video playback state (156). Entering it makes
/// the front-end services that live as long as the root, in their fixed order, and the game flow
/// (157); exiting it destroys them in theirs. Each game tick it polls input and the per-tick
/// front-end services, runs the JobQueue and, while no job is outstanding, carries out the switches
/// requested anywhere in the tree, one per pass, before it updates the current child: a switch
/// never happens in the middle of an update.
class RootGameState : public CompositeGameState
{
public:
    RootGameState();
    ~RootGameState() override;

    void Update() override;
    void Enter() override;
    void Exit() override;

    /// Whether the JobQueue was idle at this tick's last test (true after Enter).
    bool AreJobsIdle() const { return m_jobsIdle; }

private:
    /// Steps 1 to 5 of Update: input, the autosave notice, the countdown, the front-end actions and
    /// the key mapping, then the jobs.
    void PollPerTickServices();
    /// The front-end services, made in their order, each followed by its set-up call.
    void CreateFrontEndServices();
    /// The front-end services (and the game flow first), destroyed in their order.
    void DestroyFrontEndServices();

    bool m_jobsIdle = true;
    /// The open menu on the screen, while the menu manager lives.
    std::unique_ptr<MenuScreenLayer> m_menuLayer;
    /// The renderer as the receiver of the font banks' texture pages: the text renderer's loaders
    /// hand it each bank's pages, so that the glyph quads find them by page id.
    std::unique_ptr<RendererChunkReceiver> m_fontPages;
    /// The menu actions of the front end's domain, which the menus read while both live.
    std::unique_ptr<MenuActionInputs> m_menuInputs;
};
