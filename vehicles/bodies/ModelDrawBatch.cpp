/*
 * Collects draw requests in a fixed array and hands them to a vehicle view in the order they came,
 * lighting each by its own record, by the batch's light or not at all. Begin sets the view and
 * light and drops whatever was pending without drawing it; NewEntry and Add fill the array and
 * Flush empties it. A caller has to end with Flush, since a batch that is not full stays pending.
 */
#include "vehicles/bodies/ModelDrawBatch.h"

#include "vehicles/bodies/VehicleDrawTarget.h"

#include <cstring>

void ModelDrawBatch::Begin(VehicleDrawTarget* view, const VehicleLightSetup* light, bool litInstance, bool mode)
{
    m_count = 0;
    m_litSlots = 0;
    m_view = view;
    m_light = light != nullptr ? *light : VehicleLightSetup{};
    m_litInstance = litInstance;
    m_mode = mode;
}

DrawRequest& ModelDrawBatch::NewEntry()
{
    if (m_count >= kMaxEntries)
        Flush();
    DrawRequest& entry = m_entries[m_count];
    entry = DrawRequest{};
    entry.m_flags = 0;
    entry.m_alpha = 1.0f;
    entry.m_damage[0] = 0.0f;
    entry.m_damage[1] = 0.0f;
    std::memset(entry.m_extra, 0, sizeof(entry.m_extra));
    m_hasInstanceLight[m_count] = 0;
    ++m_count;
    return entry;
}

void ModelDrawBatch::Add(const DrawRequest& request)
{
    NewEntry() = request;
}

void ModelDrawBatch::Flush()
{
    if (m_view != nullptr)
    {
        for (int32_t i = 0; i < m_count; ++i)
        {
            const DrawRequest& request = m_entries[i];
            if (m_litInstance && m_hasInstanceLight[i] != 0)
                m_view->DrawLitModel(request, m_instanceLights[i]);
            else if (m_light.m_valid != 0)
                // The vehicle's own lighting record goes with every request of its batch.
                m_view->DrawLitModel(request, m_light.m_light);
            else
                m_view->DrawPlainModel(request);
        }
    }
    m_count = 0;
}

void ModelDrawBatch::SetMode(bool mode)
{
    Flush();
    m_mode = mode;
}

DrawLightInstance& ModelDrawBatch::TakeLitInstanceSlot()
{
    // Belongs right after NewEntry: with three entries pending it marks slot 2. NewEntry clears
    // the mark when the slot is used again.
    const int32_t slot = m_count > 0 ? m_count - 1 : 0;
    m_hasInstanceLight[slot] = 1;
    ++m_litSlots;
    return m_instanceLights[slot];
}
