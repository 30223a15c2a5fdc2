/*
 * Reads typed values for mission nodes through a PropertyReader, giving a default when a key does
 * not bind, and fills DensityList from one of two layouts. DensityList::Read tries the paired
 * lists first and turns to numbered keys only when those do not bind. Both ways pass each density
 * through DensityByte and stop at kMaxPairs.
 */
#include "missions/nodes/world/WorldNodeSupport.h"

#include "missions/files/PropertyReader.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <bit>
#include <cstdio>

EntityInstance* ReadActor(const PropertyReader& reader, const char* key)
{
    EntityInstance* actor = nullptr;
    if (!reader.BindActor(key, actor))
        return nullptr;
    return actor;
}

int32_t ReadEnum(const PropertyReader& reader, const char* key, int32_t fallback)
{
    int32_t value = fallback;
    return reader.BindEnum(key, value) ? value : fallback;
}

float ReadScalar(const PropertyReader& reader, const char* key, float fallback)
{
    float value = fallback;
    return reader.BindScalar(key, value) ? value : fallback;
}

int32_t ReadInteger(const PropertyReader& reader, const char* key, int32_t fallback)
{
    int32_t value = fallback;
    return reader.BindInteger(key, value) ? value : fallback;
}

uint32_t ReadFlags(const PropertyReader& reader, const char* key)
{
    uint32_t value = 0;
    return reader.BindFlags(key, value) ? value : 0u;
}

uint8_t DensityList::DensityByte(float density)
{
    const float scaled = density * 100.0f;
    // The negated test also catches NaN, whose conversion to uint8_t would be undefined, as it
    // would for large negatives. A density of 0.5 scales to 50; 0.004 scales to 0.4, passes this
    // test and truncates to 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return uint8_t(scaled);
}

void DensityList::Read(const PropertyReader& reader, const char* listKey, const char* countKey, const char* typeFormat,
                       const char* densityFormat)
{
    m_count = 0;
    PropertyPairLists pairs;
    if (reader.BindPairLists(listKey, pairs))
    {
        // Clamped before the loop because m_ids and m_densities have room for kMaxPairs entries
        // and no more.
        m_count = std::clamp(pairs.m_count, 0, kMaxPairs);
        for (int32_t i = 0; i < m_count; ++i)
        {
            m_ids[i] = uint16_t(pairs.m_first[i]);
            // The second list carries each density as a scalar's bits.
            m_densities[i] = DensityByte(std::bit_cast<float>(pairs.m_second[i]));
        }
        return;
    }
    const int32_t count = std::clamp(ReadInteger(reader, countKey, 0), 0, kMaxPairs);
    for (int32_t i = 0; i < count; ++i)
    {
        char typeKey[40];
        char densityKey[40];
        // Keys count from 1 while the arrays count from 0. Each format must take exactly one int,
        // and a key longer than 39 characters is cut.
        std::snprintf(typeKey, sizeof(typeKey), typeFormat, i + 1);
        std::snprintf(densityKey, sizeof(densityKey), densityFormat, i + 1);
        m_ids[i] = uint16_t(ReadInteger(reader, typeKey, 0));
        m_densities[i] = DensityByte(ReadScalar(reader, densityKey, 0.0f));
    }
    m_count = count;
}

GameWorld* WorldOfNodes()
{
    return GameWorld::Get();
}
