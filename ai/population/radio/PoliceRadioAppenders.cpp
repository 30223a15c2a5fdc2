/*
 * Turns what the radio knows (attributes A to E and the player's ride) into sample numbers. Each
 * appender adds its samples to a list owned by the caller, so the order of calls is the order of
 * speech. The constant tables are indexed by attribute value, and a value outside its table is
 * either spoken as a default or left out. AppendDescription joins district, heading and vehicle in
 * a random order.
 */
#include "ai/population/radio/PoliceRadioChatter.h"

#include <array>

namespace
{
/// The sample that speaks each district (attribute A 0 to 5); any other speaks as district 3.
constexpr std::array<int32_t, 6> kDistrictSamples = {4, 0, 2, 3, 5, 1};
constexpr int32_t kOtherDistrictSample = 3;
constexpr int32_t kHeadingPrefix = 73;
constexpr int32_t kFirstHeadingSample = 6;
constexpr int32_t kModelPrefix = 74;
constexpr int32_t kMotorbikeSample = 75;
constexpr int32_t kMotorbikeModelSample = 87;
constexpr int32_t kOnFootSample = 76;
constexpr int32_t kDescriptionPrefix = 78;

/// A row's sample, or two samples of which one is drawn with even chances; -1 none.
struct RowSamples
{
    int32_t m_first;
    // -1 means the row has one sample and needs no draw.
    int32_t m_second;
};
// clang-format off
constexpr std::array<RowSamples, 17> kAttributeCSamples = {{
    {50, 53}, {50, 52}, {54, -1}, {54, 43}, {40, -1}, {40, 41}, {50, 53}, {50, 52}, {53, -1},
    {56, 55}, {57, -1}, {59, -1}, {53, 52}, {51, -1}, {58, -1}, {60, -1}, {63, -1},
}};
constexpr std::array<int32_t, 18> kAttributeDSamples = {
    62, 45, 45, 45, 38, 47, 38, 42, 41, 44, 62, -1, -1, -1, -1, 49, 49, 37,
};
constexpr std::array<int32_t, 10> kAttributeESamples = {62, 45, 48, 48, 38, 48, 39, 42, 41, 44};
// clang-format on

/// Radio flags and the model samples they name.
struct FlagSample
{
    // Compared for equality and not as a mask, so a word with two flags set matches no row.
    uint32_t m_flag;
    int32_t m_sample;
};
// clang-format off
constexpr FlagSample kModelSamples[] = {
    {2, -1}, {4, 94}, {8, 83}, {16, 82}, {32, 81}, {64, 80}, {128, 79}, {256, 15}, {512, 14}, {1024, 84},
    {2048, 85}, {4096, 86}, {8192, 88}, {16384, 90}, {32768, 91}, {65536, 92}, {131072, 93}, {262144, 95},
};
// clang-format on
constexpr int32_t kOtherModelSample = 89;
} // namespace

void PoliceRadioChatter::AppendAttributeA(RadioSampleList& list) const
{
    const bool known = m_attributeA >= 0 && m_attributeA < int32_t(kDistrictSamples.size());
    // Attribute 4 speaks sample 5, while -1 or 6 speaks sample 3. The range test has to come
    // before the cast to size_t.
    list.Add(known ? kDistrictSamples[size_t(m_attributeA)] : kOtherDistrictSample);
}

void PoliceRadioChatter::AppendAttributeB(RadioSampleList& list) const
{
    list.Add(kHeadingPrefix);
    // 1 to 7 give samples 7 to 13, so 3 gives 9; any other value speaks sample 6.
    list.Add(m_attributeB >= 1 && m_attributeB <= 7 ? kFirstHeadingSample + m_attributeB : kFirstHeadingSample);
}

void PoliceRadioChatter::AppendAttributeC(RadioSampleList& list)
{
    if (m_attributeC < 0 || m_attributeC >= int32_t(kAttributeCSamples.size()))
        return;
    const RowSamples& row = kAttributeCSamples[size_t(m_attributeC)];
    // Row 2 is {54, -1}: the first test fails, Chance is not called and 54 is added. Row 0 gives
    // 50 or 53.
    list.Add(row.m_second >= 0 && !Chance(0.5f) ? row.m_second : row.m_first);
}

void PoliceRadioChatter::AppendAttributeD(RadioSampleList& list) const
{
    // Rows 11 to 14 hold -1 and add nothing, just like a row outside the table.
    if (m_attributeD >= 0 && m_attributeD < int32_t(kAttributeDSamples.size()) &&
        kAttributeDSamples[size_t(m_attributeD)] >= 0)
        list.Add(kAttributeDSamples[size_t(m_attributeD)]);
}

void PoliceRadioChatter::AppendAttributeE(RadioSampleList& list) const
{
    if (m_attributeE >= 0 && m_attributeE < int32_t(kAttributeESamples.size()))
        list.Add(kAttributeESamples[size_t(m_attributeE)]);
}

// Flag 8 gives 83. A flag without a row, 0 included, gives 89, whereas flag 2 has a row of -1,
// which the caller leaves unspoken.
int32_t PoliceRadioChatter::ModelSampleOfRadioFlag(uint32_t flag)
{
    for (const FlagSample& entry : kModelSamples)
        if (entry.m_flag == flag)
            return entry.m_sample;
    return kOtherModelSample;
}

void PoliceRadioChatter::AppendVehicleModel(RadioSampleList& list) const
{
    const PoliceRadioWorld& world = World();
    const PoliceRadioWorld::Ride ride = world.DescribePlayerRide();
    switch (ride.m_kind)
    {
    case PoliceRadioWorld::ERide_NoPlayer:
        return;
    case PoliceRadioWorld::ERide_OnFoot:
        list.Add(kOnFootSample);
        return;
    case PoliceRadioWorld::ERide_Motorbike:
        list.Add(kMotorbikeSample);
        list.Add(kMotorbikeModelSample);
        return;
    case PoliceRadioWorld::ERide_Vehicle:
        list.Add(kModelPrefix);
        // The prefix is already in the list, so a model without a sample is heard as the prefix
        // alone.
        if (const int32_t sample = ModelSampleOfRadioFlag(world.GetRadioFlag(ride.m_modelId)); sample >= 0)
            list.Add(sample);
        return;
    }
}

void PoliceRadioChatter::AppendDescription(RadioSampleList& list, bool attributeA, bool attributeB, bool model)
{
    if (attributeA || attributeB || model)
        list.Add(kDescriptionPrefix);
    const uint32_t first = m_random.Next() % 3;
    // The random bit moves one or two places on from the first part, so the two always differ, and
    // since 0 + 1 + 2 = 3 the third is what remains. First 2 with bit 1 gives (1 + 2 + 1) % 3 = 1
    // and then 0: vehicle, heading, district.
    const uint32_t second = ((m_random.Next() & 1) + first + 1) % 3;
    const uint32_t order[3] = {first, second, 3 - first - second};
    for (const uint32_t part : order)
    {
        if (part == 0 && attributeA)
            AppendAttributeA(list);
        else if (part == 1 && attributeB)
            AppendAttributeB(list);
        else if (part == 2 && model)
            AppendVehicleModel(list);
    }
}
