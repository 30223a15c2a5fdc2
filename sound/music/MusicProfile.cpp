/*
 * Holds the one set of music settings and calls its listeners from a dense array in joining order.
 */
#include "sound/music/MusicProfile.h"

MusicProfile& MusicProfile::Get()
{
    static MusicProfile profile;
    return profile;
}

bool MusicProfile::AddListener(MusicProfileListener* listener)
{
    // The duplicate test precedes the capacity test, so joining again succeeds even with a full
    // list.
    for (int i = 0; i < m_listenerCount; ++i)
        if (m_listeners[i] == listener)
            return true;
    if (listener == nullptr || m_listenerCount == kMostListeners)
        return false;
    m_listeners[m_listenerCount++] = listener;
    return true;
}

void MusicProfile::RemoveListener(MusicProfileListener* listener)
{
    for (int i = 0; i < m_listenerCount; ++i)
    {
        if (m_listeners[i] != listener)
            continue;
        // Closing the gap keeps joining order and leaves no null among the entries NotifyChanged
        // calls.
        for (int j = i + 1; j < m_listenerCount; ++j)
            m_listeners[j - 1] = m_listeners[j];
        m_listeners[--m_listenerCount] = nullptr;
        return;
    }
}

void MusicProfile::NotifyChanged()
{
    for (int i = 0; i < m_listenerCount; ++i)
        m_listeners[i]->OnMusicProfileChanged();
}
