#pragma once

#include "world/static/WorldProps.h"

/// Hears the props' hits and keeps the first one on a static instance.
class FirstStaticHitListener final : public WorldHitListener
{
public:
    void OnWorldHit(const WorldHitEvent& event, uint32_t) override
    {
        if (!m_heard && event.m_kind == 0)
        {
            m_heard = true;
            m_event = event;
        }
    }
    bool m_heard = false;
    WorldHitEvent m_event;
};
