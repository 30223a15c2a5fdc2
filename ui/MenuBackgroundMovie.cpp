/*
 * Runs the menu's background movie as a state machine that moves at most one state a step.
 * SetMovie only stores a name and raises the restart flag; Step then takes the player from idle
 * through opening and starting to playing, and back through closing and releasing. The same flag
 * makes a finished movie loop. Shutting down goes through Stop, called until it returns true,
 * which MenuNullObject does before it destroys the service.
 */
#include "ui/MenuBackgroundMovie.h"

#include "core/app/application/DevReport.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>
#include <strings.h>

void BinkMenuVideoPlayer::GetFrame(MenuMovieFrame& out) const
{
    VideoFrameInfo info;
    // Without video information the frame is cleared, so the caller is not left with an earlier
    // texture.
    if (!m_player.GetVideoInfo(info))
    {
        out = {};
        return;
    }
    out.m_texture = info.m_texture;
    out.m_videoWidth = uint32_t(info.m_videoWidth);
    out.m_videoHeight = uint32_t(info.m_videoHeight);
    out.m_textureWidth = info.m_textureWidth;
    out.m_textureHeight = info.m_textureHeight;
}

MenuBackgroundMovie::~MenuBackgroundMovie()
{
    if (m_player != nullptr)
    {
        if (m_state == EState_Playing || m_state == EState_Close)
            m_player->Close();
        if (m_state != EState_Idle)
            m_player->ReleaseTexture();
        m_player->Shutdown();
    }
    delete m_player;
}

// Takes ownership of the player, which must not be the one already held, as that is deleted first.
// Null makes a Bink player.
void MenuBackgroundMovie::Initialise(MenuVideoPlayer* player)
{
    delete m_player;
    m_player = player != nullptr ? player : new BinkMenuVideoPlayer();
    m_state = EState_Idle;
    m_restart = false;
    m_name[0] = '\0';
}

bool MenuBackgroundMovie::SetMovie(const char* name)
{
    // The name has to be shorter than kNameBytes to leave room for its ending zero.
    if (name == nullptr || std::strlen(name) >= kNameBytes)
    {
        TAMSOL_DEV_REPORT("a background movie name of %u characters or more is refused\n", kNameBytes);
        return false;
    }
    // Asking again for the current movie, in whatever letter case, does not restart it.
    if (strcasecmp(name, m_name) != 0)
    {
        std::strcpy(m_name, name);
        m_restart = true;
    }
    return true;
}

void MenuBackgroundMovie::Step()
{
    if (m_player == nullptr)
        return;
    switch (m_state)
    {
    case EState_Idle:
        if (m_restart)
        {
            m_restart = false;
            m_state = EState_Open;
        }
        break;
    case EState_Open:
        // An empty name is how a movie is turned off: the old one closes and releases, and the
        // machine comes to rest here.
        if (m_name[0] == '\0')
            m_state = EState_Idle;
        else if (m_player->Initialise() && m_player->CreateTexture())
            m_state = EState_Start;
        else
        {
            m_player->Shutdown();
            m_state = EState_Idle;
        }
        break;
    case EState_Start:
        // Stays in this state, trying again each step, until the player may create its resources.
        if (!m_player->MayCreateResources())
            break;
        if (m_player->Open(m_name))
            m_state = EState_Playing;
        else
        {
            // Clearing the name keeps a movie that will not open from being tried for ever, yet
            // lets SetMovie ask for the same name again.
            m_name[0] = '\0';
            m_state = EState_Close;
        }
        break;
    case EState_Playing:
        if (m_restart || !m_player->Update())
        {
            // Whether the movie ended or a new name came in, the flag sends the machine from idle
            // back to opening with whatever name is stored.
            m_restart = true;
            m_state = EState_Close;
        }
        break;
    case EState_Close:
        m_player->Close();
        m_player->Shutdown();
        m_state = EState_Release;
        break;
    case EState_Release:
        // The texture is kept until the player allows its release, so this state may last several
        // steps.
        if (m_player->MayReleaseResources())
        {
            m_player->ReleaseTexture();
            m_state = EState_Idle;
        }
        break;
    }
}

// Must be called repeatedly. From playing, the first call closes the movie, the second releases
// the texture if allowed, and the third deletes the player and returns true. A movie still opening
// is stepped on until it can be closed.
bool MenuBackgroundMovie::Stop()
{
    if (m_state != EState_Idle)
    {
        if (m_state == EState_Playing)
            m_state = EState_Close;
        Step();
        return false;
    }
    delete m_player;
    m_player = nullptr;
    return true;
}

bool MenuBackgroundMovie::GetFrame(MenuMovieFrame& out) const
{
    if (m_state != EState_Playing || m_player == nullptr)
        return false;
    m_player->GetFrame(out);
    return true;
}

bool MenuNullObject::Poll()
{
    MenuBackgroundMovie* const movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
    if (movie != nullptr && !movie->Stop())
        return false;
    // Reached only when the movie has stopped or was never made; the destructor would release the
    // texture without waiting for the player's leave.
    DestroyService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
    return true;
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<MenuBackgroundMovie>, EService_MenuBackgroundMovie);
    RegisterObjectType(&CreateOnHeap<MenuNullObject, Job>, EObjectType_MenuNullObject);
}};
