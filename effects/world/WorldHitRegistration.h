#pragma once

class WorldHitListener;
class WorldProps;

/// A hit listener's place among the world props' hit listeners, from its making (when the props
/// are there and have room) to its end (when the same props are still there).
class WorldHitRegistration
{
public:
    explicit WorldHitRegistration(WorldHitListener& listener);
    ~WorldHitRegistration();
    WorldHitRegistration(const WorldHitRegistration&) = delete;
    WorldHitRegistration& operator=(const WorldHitRegistration&) = delete;

    bool IsRegistered() const { return m_props != nullptr; }

private:
    WorldHitListener& m_listener;
    WorldProps* m_props = nullptr;
};
