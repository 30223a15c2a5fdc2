#pragma once

// The follower link of a mission vehicle (its world object or its instance): everything that keeps
// a pointer to one follows it, and is told to let go as the vehicle goes, so that nothing points
// into a mission that has ended.
#include <algorithm>
#include <vector>

class VehicleFollower
{
public:
    /// The followed vehicle (a world object or an instance) is going: forget every pointer to it.
    virtual void OnFollowedVehicleGone(const void* vehicle) = 0;

protected:
    ~VehicleFollower() = default;
};

class VehicleFollowerList
{
public:
    VehicleFollowerList() = default;
    VehicleFollowerList(const VehicleFollowerList&) = delete;
    VehicleFollowerList& operator=(const VehicleFollowerList&) = delete;

    void Add(VehicleFollower* follower)
    {
        if (follower != nullptr && std::find(m_followers.begin(), m_followers.end(), follower) == m_followers.end())
            m_followers.push_back(follower);
    }
    void Remove(VehicleFollower* follower) { std::erase(m_followers, follower); }
    /// Tells every follower that `vehicle` goes; the list is empty afterwards.
    void TellGone(const void* vehicle)
    {
        std::vector<VehicleFollower*> followers;
        followers.swap(m_followers);
        for (VehicleFollower* const follower : followers)
            follower->OnFollowedVehicleGone(vehicle);
    }
    bool IsFollowedBy(const VehicleFollower* follower) const
    {
        return std::find(m_followers.begin(), m_followers.end(), follower) != m_followers.end();
    }

private:
    std::vector<VehicleFollower*> m_followers;
};

class MissionVehicleBase;
class VehicleInstance;
/// The follower lists of the two followed kinds.
VehicleFollowerList& FollowersOf(MissionVehicleBase& vehicle);
VehicleFollowerList& FollowersOf(VehicleInstance& vehicle);

/// A pointer to a followed vehicle, kept in step with the follow: setting it follows the new
/// vehicle and stops following the old one.
template <typename Vehicle>
class FollowedVehicle
{
public:
    explicit FollowedVehicle(VehicleFollower& follower) : m_follower(follower) {}
    ~FollowedVehicle() { Set(nullptr); }
    FollowedVehicle(const FollowedVehicle&) = delete;
    FollowedVehicle& operator=(const FollowedVehicle&) = delete;

    void Set(Vehicle* vehicle)
    {
        if (vehicle == m_vehicle)
            return;
        if (m_vehicle != nullptr)
            FollowersOf(*m_vehicle).Remove(&m_follower);
        m_vehicle = vehicle;
        if (m_vehicle != nullptr)
            FollowersOf(*m_vehicle).Add(&m_follower);
    }
    /// The vehicle went: forgotten without touching it.
    bool ForgetIf(const void* gone)
    {
        if (gone == nullptr || static_cast<const void*>(m_vehicle) != gone)
            return false;
        m_vehicle = nullptr;
        return true;
    }
    Vehicle* Get() const { return m_vehicle; }
    Vehicle* operator->() const { return m_vehicle; }
    operator Vehicle*() const { return m_vehicle; }

private:
    VehicleFollower& m_follower;
    Vehicle* m_vehicle = nullptr;
};
