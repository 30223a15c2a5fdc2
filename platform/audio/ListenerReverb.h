#pragma once

#include "platform/audio/AudioTypes.h"

/// The reverb of an audio device's listener. Destroying it switches it off.
class ListenerReverb
{
public:
    /// The one property the game sets: the whole listener record.
    static constexpr int kAllParameters = 1;

    struct Support
    {
        bool m_get = false;
        bool m_set = false;
    };

    virtual ~ListenerReverb() = default;
    virtual Support QuerySupport(int property) = 0;
    virtual void SetListenerProperties(const EaxListenerProperties& properties) = 0;
};
