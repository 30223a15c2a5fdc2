#pragma once

#include "vehicles/system/VehicleSystem.h"

#include <algorithm>
#include <array>
#include <cstdint>

class VehicleBody;

/// Listens for the removal of the vehicles it is given, each once under a key of its own, and tells
/// its owner which vehicle went. A registration stays while its vehicle lives: taking it back
/// could upset the vehicle system while that is telling its listeners of a removal. Full, it lets
/// go of the oldest vehicle its owner no longer needs watched, or watches no more.
template <size_t Capacity>
class VehicleRemovalWatch : public VehicleRemovalListener
{
public:
    ~VehicleRemovalWatch() override
    {
        if (VehicleSystem* const vehicles = VehicleSystem::Get())
            vehicles->RemoveListenerEverywhere(this);
    }

    /// Listens for the vehicle's removal unless it does already; false when it cannot.
    bool Watch(const VehicleBody* vehicle)
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_registrations[i].m_vehicle == vehicle)
                return true;
        VehicleSystem* const vehicles = VehicleSystem::Get();
        if (vehicles == nullptr || (m_count == Capacity && !LetGoOfOneUnneeded(*vehicles)))
            return false;
        const uint32_t key = m_nextKey++;
        if (m_nextKey == 0)
            m_nextKey = 1;
        if (!vehicles->AddVehicleListener(this, const_cast<VehicleBody*>(vehicle), key))
            return false;
        m_registrations[m_count++] = Registration{vehicle, key};
        return true;
    }
    uint32_t GetWatchedCount() const { return m_count; }

protected:
    /// The vehicle left the world (its registration is gone with it).
    virtual void OnWatchedVehicleRemoved(const VehicleBody* vehicle) = 0;
    /// Whether the owner still needs the vehicle watched; a full watch lets go of one it does not.
    virtual bool IsStillNeeded(const VehicleBody* /*vehicle*/) const { return true; }

private:
    struct Registration
    {
        const VehicleBody* m_vehicle = nullptr;
        uint32_t m_key = 0;
    };

    void OnVehicleRemoved(uint32_t key) override
    {
        // The system forgets the registration itself.
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_registrations[i].m_key == key)
            {
                const VehicleBody* const vehicle = m_registrations[i].m_vehicle;
                EraseAt(i);
                OnWatchedVehicleRemoved(vehicle);
                return;
            }
    }
    bool LetGoOfOneUnneeded(VehicleSystem& vehicles)
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (!IsStillNeeded(m_registrations[i].m_vehicle))
            {
                vehicles.RemoveVehicleListener(this, const_cast<VehicleBody*>(m_registrations[i].m_vehicle),
                                               m_registrations[i].m_key);
                EraseAt(i);
                return true;
            }
        return false;
    }
    void EraseAt(uint32_t i)
    {
        std::copy(m_registrations.begin() + i + 1, m_registrations.begin() + m_count, m_registrations.begin() + i);
        m_registrations[--m_count] = Registration{};
    }

    std::array<Registration, Capacity> m_registrations{};
    uint32_t m_count = 0;
    uint32_t m_nextKey = 1;
};
