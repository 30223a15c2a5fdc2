/*
 * Makes and owns the chunk handlers that loaders use, and passes the handlers' events on to
 * registered listeners. A loader borrows a handler from GetChunkInterface and gives it back
 * through OnLoaderDestroyed; in between, the handler calls NotifyListeners at attach and detach.
 */
#include "world/chunks/ChunkManager.h"

#include "core/app/application/DevReport.h"
#include "core/files/FourCC.h"

#include <algorithm>

namespace
{
/// The tag as four characters, for reports.
struct TagText
{
    explicit TagText(uint32_t tag)
    {
        char characters[4];
        FourCCCharacters(tag, characters);
        for (int i = 0; i < 4; ++i)
            m_text[i] = characters[i];
    }
    // The fifth character stays 0 and ends the text for %s.
    char m_text[5] = {};
};
} // namespace

ChunkManager::~ChunkManager() = default;

std::unique_ptr<ChunkHandler> ChunkManager::MakeHandler()
{
    return std::make_unique<ChunkHandler>(*this, m_rule);
}

ChunkInterface* ChunkManager::GetChunkInterface()
{
    if (m_handlers.size() >= m_handlerCapacity)
    {
        TAMSOL_DEV_REPORT("the \"%s\" manager holds %u handlers already; a further loader gets none\n",
                          TagText(m_rule.m_tag).m_text, m_handlerCapacity);
        return nullptr;
    }
    m_handlers.push_back(MakeHandler());
    return m_handlers.back().get();
}

void ChunkManager::OnLoaderDestroyed(ChunkInterface*& chunk)
{
    const auto found = std::find_if(m_handlers.begin(), m_handlers.end(),
                                    [chunk](const std::unique_ptr<ChunkHandler>& handler) { return handler.get() == chunk; });
    // A chunk this manager does not own is left alone, and the caller's pointer keeps its value.
    if (found == m_handlers.end())
        return;
    m_handlers.erase(found);
    chunk = nullptr;
}

bool ChunkManager::SetListener(ResourceListener* listener, uint32_t key)
{
    // Searched before the capacity check, so a full list still accepts a new key: with room for 2
    // and both places taken, either listener can be re-keyed while a third is refused.
    for (Registration& registration : m_listeners)
    {
        if (registration.m_listener == listener)
        {
            registration.m_key = key;
            return true;
        }
    }
    if (listener == nullptr || m_listeners.size() >= m_listenerCapacity)
    {
        TAMSOL_DEV_REPORT("the \"%s\" manager has room for %u listeners; a further one is refused\n",
                          TagText(m_rule.m_tag).m_text, m_listenerCapacity);
        return false;
    }
    m_listeners.push_back(Registration{listener, key});
    return true;
}

void ChunkManager::RemoveListener(ResourceListener* listener)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [listener](const Registration& r) { return r.m_listener == listener; }),
                      m_listeners.end());
}

void ChunkManager::NotifyListeners(const ResourceEvent& event)
{
    // A listener must not add or remove registrations from its callback, since that would
    // invalidate this loop's iterators.
    for (const Registration& registration : m_listeners)
        registration.m_listener->OnResourceEvent(event, registration.m_key);
}
