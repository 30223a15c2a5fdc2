#include "ui/hud/MinimapSprite.h"

// Until the overlay set lands every look-up answers a missing sprite.
MinimapSprite ReadOverlaySprite(OverlaySet* /*set*/, int32_t /*id*/, bool /*rotatedToo*/, bool /*hide*/)
{
    return MinimapSprite{};
}
