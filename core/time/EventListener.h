#pragma once

/// What a class embeds as a further base to hear named events from the EventDispatcher.
class EventListener
{
public:
    virtual ~EventListener() = default;

    /// One event: its lower-cased name and its argument (possibly empty). Both texts are valid
    /// only during the call. Listeners compare the name with literals.
    virtual void OnEvent(const char* name, const char* argument) = 0;
};
