/*
 * Drives the game: each pass ticks the ticker, runs the application's frame, announces pause
 * changes and checks the frame limit. RunMainLoop wraps this between creating and destroying the
 * game root, and takes the limit from the environment. The pause state found in one pass decides
 * whether the next one ticks, so time stops one pass after the window goes behind others and
 * resumes one pass after it returns.
 */
#include "core/app/application/FrameLoop.h"

#include "core/app/application/Application.h"
#include "core/time/EventDispatcher.h"
#include "core/app/flow/GameRoot.h"
#include "core/time/PerfTimer.h"
#include "core/app/views/RendererService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/Ticker.h"

#include <cstdlib>
#include <limits>

namespace
{
void PostEvent(const char* text)
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
    {
        events->Post(text);
    }
}
} // namespace

uint64_t FrameLoop(Application& application, uint64_t frameLimit, const RendererService* renderer)
{
    // The counter may already have advanced before the loop, so progress is measured from this
    // value.
    const uint32_t firstFrame = renderer != nullptr ? renderer->GetFrameCounter() : 0;
    int64_t lastTick = PerfTimer::GetCounter();
    bool quit = false;
    bool inBackground = false;
    bool wasPaused = false;
    uint64_t passes = 0;
    do
    {
        // The time stamp is left alone while paused, so the whole pause lies in the next measured
        // interval and the clamp cuts it down.
        if (!(application.IsPauseInBackground() && wasPaused))
        {
            const int64_t now = PerfTimer::GetCounter();
            const int64_t maximum = PerfTimer::SecondsToTicks(kMaxFrameSeconds);
            int64_t elapsed = now - lastTick;
            // With the maximum at 0.1 seconds, a 3 second stall advances the game by 0.1 seconds,
            // and so does a counter that ran backwards.
            if (elapsed > maximum || elapsed < 0)
            {
                elapsed = maximum;
            }
            if (Ticker* ticker = application.GetTicker())
            {
                ticker->Tick(elapsed);
            }
            lastTick = now;
        }
        application.Frame(quit, inBackground);
        const bool paused = inBackground && application.IsPauseInBackground();
        // Compares with the previous pass, so each change posts one event; leaving the loop while
        // paused posts no unpause.
        if (paused && !wasPaused)
        {
            PostEvent("framework_pause");
        }
        else if (!paused && wasPaused)
        {
            PostEvent("framework_unpause");
        }
        wasPaused = paused;
        ++passes;
        // The 32-bit difference survives a counter wrap: from 4294967294 to 3 it gives 5. While
        // the renderer draws nothing, this count stands still although passes go on.
        const uint64_t done = renderer != nullptr ? uint32_t(renderer->GetFrameCounter() - firstFrame) : passes;
        if (frameLimit != 0 && done >= frameLimit)
        {
            quit = true;
        }
    } while (!quit);
    return passes;
}

void RunMainLoop(Application& application)
{
    const uint64_t frameLimit = ParseFrameLimit(std::getenv("TAMSOL_FRAMES"));
    GameRoot* const game = StoreCreatedService<GameRoot>(EService_GameRoot);
    if (game != nullptr)
    {
        game->Start();
    }
    // Runs even when no game root could be made, and the renderer may be null, in which case
    // passes are counted.
    FrameLoop(application, frameLimit, GetService<RendererService>(EService_RendererService));
    if (game != nullptr)
    {
        game->Stop();
    }
    DestroyService<GameRoot>(EService_GameRoot);
}

uint64_t ParseFrameLimit(const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        return 0;
    }
    constexpr uint64_t kLimit = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (const char* at = text; *at != '\0'; ++at)
    {
        if (*at < '0' || *at > '9')
        {
            // One bad character voids the whole text: "12a" gives 0, not 12.
            return 0;
        }
        const uint64_t digit = uint64_t(*at - '0');
        // Tests before multiplying, since the product could wrap. With 1844674407370955161 read so
        // far, a further 5 gives exactly the largest value and passes, while a 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (value > (kLimit - digit) / 10)
        {
            return 0;
        }
        value = value * 10 + digit;
    }
    return value;
}
