#pragma once

#include "core/time/EventListener.h"
#include "core/maths/FixedVector.h"

#include <cstddef>
#include <cstdint>

/// Delivers named text events ("quit", "window_size 800 600" ...) synchronously to every
/// subscribed listener, in subscription order. Service 16; main thread only.
class EventDispatcher
{
public:
    static constexpr uint32_t kMaxListeners = 64;
    /// Characters of an event text that are delivered; the rest of a longer text is cut off.
    static constexpr size_t kMaxEventTextLength = 255;

    EventDispatcher() = default;
    virtual ~EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    /// Nothing to set up; kept so that start-up treats every service alike.
    virtual void Init();
    /// Appends the listener; subscribing it twice delivers every event to it twice. False
    /// (nothing changed) when all 64 places are taken.
    virtual bool Subscribe(EventListener* listener);
    /// Removes the first subscription of the listener, keeping the order of the others; a
    /// listener not subscribed changes nothing. Safe from inside a delivery: a removed
    /// subscription is not called again.
    virtual void Unsubscribe(EventListener* listener);
    /// Splits the text into its name (up to the first blank or tab, lower-cased) and its
    /// argument (after the run of blanks and tabs that follows the name) and hands both to
    /// every listener subscribed when the post began, before returning.
    virtual void Post(const char* text);

    uint32_t ListenerCount() const { return m_listeners.Count(); }

private:
    /// The progress of one Post through the listeners; posts may nest, when a listener posts.
    struct Delivery
    {
        uint32_t m_next;       ///< index of the next listener to call
        uint32_t m_end;        ///< one past the last listener this post reaches
        Delivery* m_outer;     ///< the post that was delivering when this one began
    };

    FixedVector<EventListener*, kMaxListeners> m_listeners;
    /// Innermost delivery in progress, or null.
    Delivery* m_deliveries = nullptr;
};
