/*
 * Builds one complete handling block for each preset from a shared table of defaults and a short
 * list of float overrides. The blocks are made together on first use and are read-only from then
 * on, so the references handed out stay valid until the program ends. HandlingValueType describes
 * the same 293 indices from the side of storage, and its ranges have to agree with the table's F,
 * W and B marks.
 */
#include "vehicles/VehicleDefaultHandling.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace
{
// Stores the float's bit pattern, not its rounded value: F(1.0f) is 0x3F800000, which GetFloat
// turns back into 1.0. A bare float in the table would be a narrowing conversion and would not
// compile.
constexpr uint32_t F(float value)
{
    return std::bit_cast<uint32_t>(value);
}
// Changes nothing; it marks the entry as a plain word for the reader, and HandlingValueType must
// say the same of its index.
constexpr uint32_t W(uint32_t value)
{
    return value;
}
// Also only a mark, for a switch. GetSwitch looks at the low byte alone, so the value has to fit
// in 8 bits.
constexpr uint32_t B(uint32_t value)
{
    return value;
}

/// The defaults, ten to a row.
constexpr uint32_t kDefaults[HandlingBlock::kCount] = {
    /*   0 */ F(1260.0f),
    F(1001.85724f),
    F(770.65936f),
    F(0.3f),
    F(0.0f),
    F(0.0f),
    F(4.0f),
    F(7.111111f),
    F(512.0f),
    F(641.53973f),
    /*  10 */ F(1260.0f),
    F(52.5f),
    F(37.5f),
    F(14.765625f),
    F(0.03125f),
    F(4125.8647f),
    F(4108.358f),
    F(806.76697f),
    F(267.03403f),
    F(-251.6211f),
    /*  20 */ F(269.16504f),
    F(20.25f),
    F(-2.75f),
    F(32.0f),
    F(1.875f),
    F(0.252509f),
    F(1.0f),
    F(641.53973f),
    F(1.0f),
    B(1),
    /*  30 */ F(0.199637f),
    F(0.0f),
    F(-0.000004f),
    F(0.0f),
    F(0.0f),
    F(0.0f),
    F(1.0f),
    F(0.756957f),
    F(0.0f),
    F(0.0f),
    /*  40 */ F(2383.0f),
    F(12000.0f),
    F(13000.0f),
    F(110.0f),
    F(32000.0f),
    F(1.0f),
    F(5100.0f),
    F(1.0f),
    F(-50.0f),
    F(74.0f),
    /*  50 */ F(98.0f),
    F(116.0f),
    F(50000.0f),
    F(60000.0f),
    F(70000.0f),
    F(7.0f),
    F(10.5f),
    F(0.0f),
    F(0.0f),
    F(1.0f),
    /*  60 */ F(1.0f),
    F(1.0f),
    F(1.0f),
    F(1.0f),
    F(2.222f),
    F(8.888f),
    F(15.555f),
    F(1.0f),
    F(0.5f),
    F(1.2f),
    /*  70 */ F(100.0f),
    F(150.0f),
    F(90.0f),
    F(30.0f),
    F(19.444445f),
    F(-40.0f),
    F(1.0f),
    F(0.3f),
    F(0.1f),
    F(1.0f),
    /*  80 */ F(0.1f),
    F(8.0f),
    F(30.0f),
    F(50.0f),
    F(0.0f),
    F(1.5f),
    F(13.888889f),
    F(5.555556f),
    F(2.0f),
    F(0.1f),
    /*  90 */ F(0.5f),
    F(50.0f),
    F(5.0f),
    F(-20.0f),
    F(0.05f),
    F(40.0f),
    F(5.0f),
    F(0.6f),
    F(10.0f),
    F(0.12f),
    /* 100 */ F(100.0f),
    F(0.9f),
    F(0.3f),
    F(50.0f),
    F(42.0f),
    F(-0.3f),
    F(77.77778f),
    F(0.4f),
    F(0.69f),
    F(0.05f),
    /* 110 */ F(0.8f),
    F(5.555556f),
    F(250.0f),
    F(5.0f),
    F(2.5f),
    F(130.0f),
    F(1.98f),
    F(1.4492754f),
    F(1.0f),
    F(0.9f),
    /* 120 */ F(5.0f),
    F(45.0f),
    F(50.0f),
    F(1.5f),
    F(3.0f),
    F(15.0f),
    F(5.0f),
    F(3.0f),
    F(20.0f),
    F(0.04f),
    /* 130 */ F(0.2f),
    F(1.0f),
    F(1.0f),
    F(0.0f),
    F(0.0f),
    F(0.2f),
    F(0.4f),
    F(16.666668f),
    F(1.0f),
    F(1.790519f),
    /* 140 */ F(-10.0f),
    F(-20.0f),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    /* 150 */ W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    F(0.0f),
    F(0.0f),
    /* 160 */ F(88.599335f),
    F(1.0f),
    F(2.0f),
    F(3.0f),
    F(1.0f),
    F(0.25f),
    F(0.75f),
    F(230.0f),
    F(300.0f),
    F(450.0f),
    /* 170 */ F(150.0f),
    F(0.9f),
    F(0.2f),
    F(0.2617994f),
    F(0.8726647f),
    F(500.0f),
    F(400.0f),
    F(250.0f),
    F(1000.0f),
    F(230.0f),
    /* 180 */ F(150.0f),
    F(10.0f),
    F(20.0f),
    F(750.0f),
    F(0.7f),
    F(0.85f),
    F(0.3f),
    F(201.24141f),
    F(0.200185f),
    F(1.0f),
    /* 190 */ F(30.9999f),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    B(0),
    B(0),
    B(0),
    B(1),
    B(0),
    /* 200 */ B(0),
    B(0),
    B(0),
    B(1),
    B(1),
    B(0),
    B(1),
    B(0),
    F(1.0f),
    B(0),
    /* 210 */ B(0),
    B(0),
    B(0),
    B(0),
    F(0.0f),
    B(0),
    B(0),
    B(0),
    B(0),
    B(0),
    /* 220 */ B(0),
    F(1.0f),
    F(1.0f),
    F(1001.85724f),
    F(770.65936f),
    F(0.252509f),
    F(1.0f),
    F(17.5f),
    F(30.0f),
    F(80.5f),
    /* 230 */ F(5000.0f),
    F(17.5f),
    F(30.0f),
    F(80.5f),
    F(5000.0f),
    F(50.0f),
    F(100.0f),
    F(150.0f),
    F(5000.0f),
    B(1),
    /* 240 */ W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    W(0xFFFFFFFFu),
    F(3.0f),
    F(30.0f),
    F(60.0f),
    F(1.0f),
    F(0.0f),
    F(0.0f),
    /* 250 */ F(0.0f),
    F(42.0f),
    F(13.0f),
    F(5.41f),
    F(0.75f),
    F(0.85f),
    F(0.95f),
    F(0.9f),
    F(0.7f),
    F(0.5f),
    /* 260 */ F(0.0f),
    F(0.2f),
    F(0.5f),
    F(0.7f),
    F(50.0f),
    F(0.0f),
    F(0.0f),
    B(0),
    B(0),
    F(0.0f),
    /* 270 */ F(1.0f),
    W(0u),
    W(0u),
    W(0u),
    F(1.0f),
    F(0.95f),
    F(0.38f),
    F(0.52f),
    F(0.66f),
    F(0.81f),
    /* 280 */ F(0.95f),
    F(1.0f),
    F(7.0f),
    F(1.0f),
    F(1.0f),
    F(1.0f),
    F(3.0f),
    F(0.5f),
    F(0.375f),
    F(2.0f),
    /* 290 */ F(0.25f),
    F(1.0f),
    F(0.0f),
};

// Every list here holds changes against kDefaults, never against another preset; an index left out
// keeps its default. This one raises value 0 from 1260 to 5040, while value 3 stays at 0.3.
constexpr HandlingOverride kHeavyOverrides[] = {{0, 5040.0f},   {1, 8130.7803f}, {2, 6000.0f},   {9, 3000.0f},
                                                {15, 60000.0f}, {16, 60000.0f},  {17, 45000.0f}, {18, 600.0f},
                                                {19, -500.0f},  {27, 3000.0f}};
constexpr HandlingOverride kClass6Overrides[] = {{0, 2600.0f},   {1, 1357.02f},  {2, 1152.9f}, {15, 85640.0f},
                                                 {16, 85640.0f}, {17, 15400.0f}, {28, 0.25f}};
// Differs from kHeavyOverrides only at 9, 18, 19 and 27. The six equal values are repeated because
// lists do not build on each other, so a change meant for both must be made twice.
constexpr HandlingOverride kLargeOverrides[] = {{0, 5040.0f},   {1, 8130.7803f}, {2, 6000.0f},   {9, 1900.0f},
                                                {15, 60000.0f}, {16, 60000.0f},  {17, 45000.0f}, {18, 300.0f},
                                                {19, -300.0f},  {27, 1900.0f}};
// A zero here is a real value and not a gap: 62 goes from 1.0 to 0.0, and dropping the entry would
// bring the 1.0 back.
constexpr HandlingOverride kMotorbikeOverrides[] = {
    {0, 200.0f},    {1, 499.98f},   {2, 2000.0f},  {3, 0.4f},      {9, 3000.0f},   {15, 60000.0f}, {16, 60000.0f},
    {17, 45000.0f}, {18, 600.0f},   {19, -500.0f}, {25, 0.25f},    {27, 0.0f},     {30, 0.0f},     {32, 0.0f},
    {37, 0.125f},   {38, 0.4f},     {39, 0.4f},    {40, 3000.0f},  {41, 18000.0f}, {42, 19500.0f}, {44, 20000.0f},
    {45, 0.0f},     {46, 20000.0f}, {47, 0.0f},    {48, -1000.0f}, {49, 60.0f},    {50, 90.0f},    {51, 120.0f},
    {52, 135.0f},   {53, 145.0f},   {54, 155.0f},  {62, 0.0f},     {63, 0.0f},     {64, 0.0f},     {65, 0.0f},
    {66, 0.0f},     {71, 200.0f},   {75, 0.0f},    {78, 0.0f},     {81, 15.0f},    {82, 40.0f},    {83, 0.0f},
    {85, 0.4f},     {86, 12.5f},    {90, 0.6f},    {97, 0.85f},    {104, 47.0f},   {109, 0.1f},    {111, 8.333334f},
    {113, 0.05f},   {114, 1.2f},    {115, 0.2f},   {121, 30.0f},   {122, 10.0f},   {126, 1.0f},    {129, 0.3f},
    {135, 0.26f},   {136, 0.28f}};
// Shares most of its values with kMotorbikeOverrides. It differs at 0, 1 and 2, leaves 62 to 66 at
// their defaults, and sets 67 to 69, 139 to 141 and 160 instead.
constexpr HandlingOverride kClass4Overrides[] = {
    {0, 500.0f},    {1, 0.0f},      {2, 0.0f},     {3, 0.4f},      {9, 3000.0f},     {15, 60000.0f}, {16, 60000.0f},
    {17, 45000.0f}, {18, 600.0f},   {19, -500.0f}, {25, 0.25f},    {27, 0.0f},       {30, 0.0f},     {32, 0.0f},
    {37, 0.125f},   {38, 0.4f},     {39, 0.4f},    {40, 3000.0f},  {41, 18000.0f},   {42, 19500.0f}, {44, 20000.0f},
    {45, 0.0f},     {46, 20000.0f}, {47, 0.0f},    {48, -1000.0f}, {49, 60.0f},      {50, 90.0f},    {51, 120.0f},
    {52, 135.0f},   {53, 145.0f},   {54, 155.0f},  {67, 2.0f},     {68, 3.0f},       {69, 7.5f},     {71, 200.0f},
    {75, 0.0f},     {78, 0.0f},     {81, 15.0f},   {82, 40.0f},    {83, 0.0f},       {85, 0.4f},     {86, 12.5f},
    {90, 0.6f},     {97, 0.85f},    {104, 47.0f},  {109, 0.1f},    {111, 8.333334f}, {113, 0.05f},   {114, 1.2f},
    {115, 0.2f},    {121, 30.0f},   {122, 10.0f},  {126, 1.0f},    {129, 0.3f},      {135, 0.26f},   {136, 0.28f},
    {139, 1.0f},    {140, -8.333f}, {141, -9.8f},  {160, 75.0f}};
// Value 15 is not listed, so it stays at 4125.8647 while 16 becomes 4203.8364; the other lists set
// the two to the same number.
constexpr HandlingOverride kReferenceAOverrides[] = {
    {9, 20000.0f},      {16, 4203.8364f}, {17, 1080.9866f}, {18, 2000.0f}, {19, -1500.0f},  {27, 40000.0f},
    {30, 0.029661013f}, {140, -12.0f},    {160, 400.0f},    {166, 1.5f},   {190, 46.49985f}};
// Changes 9 but not 27, which therefore keeps the default 641.53973.
constexpr HandlingOverride kReferenceBOverrides[] = {
    {1, 1249.6948f},  {2, 961.3037f},   {9, 692.1387f},    {15, 4804.385f}, {16, 4804.385f},
    {17, 960.87695f}, {18, 276.85547f}, {19, -269.16504f}, {25, 0.25f},     {30, 0.2372881f},
    {32, 0.0f},       {140, -8.333f},   {141, -24.5f}};

// A view of one of the arrays above, which it does not own; a preset without changes has a null
// pointer and a count of 0.
struct PresetOverrides
{
    const HandlingOverride* m_values;
    int32_t m_count;
};

// Takes the count from the array's own type, so adding or removing an override needs no second
// edit.
template <size_t N>
constexpr PresetOverrides Overrides(const HandlingOverride (&values)[N])
{
    return {values, int32_t(N)};
}

// Indexed by EHandlingPreset, so the rows must stand in the order of that enum. A row missing at
// the end would still compile and leave its preset with the plain defaults.
constexpr PresetOverrides kPresetOverrides[EHandlingPreset_Count] = {
    {nullptr, 0},
    Overrides(kHeavyOverrides),
    Overrides(kClass6Overrides),
    Overrides(kLargeOverrides),
    Overrides(kMotorbikeOverrides),
    Overrides(kClass4Overrides),
    Overrides(kReferenceAOverrides),
    Overrides(kReferenceBOverrides),
};

struct PresetBlocks
{
    HandlingBlock m_blocks[EHandlingPreset_Count];

    PresetBlocks()
    {
        for (int32_t preset = 0; preset < EHandlingPreset_Count; ++preset)
        {
            HandlingBlock& block = m_blocks[preset];
            // The whole table goes in first, because the overrides touch only some words and would
            // be lost if the copy came after them.
            std::copy(std::begin(kDefaults), std::end(kDefaults), block.m_words);
            // Indices are not checked, so each must lie within 0 to 292 and name a float. A 1.0f
            // written to switch 29 would store 0x3F800000, whose low byte is 0, and GetSwitch
            // would read it as off. If an index is listed twice, the later value wins.
            for (int32_t i = 0; i < kPresetOverrides[preset].m_count; ++i)
                block.SetFloat(kPresetOverrides[preset].m_values[i].m_index,
                               kPresetOverrides[preset].m_values[i].m_value);
        }
    }
};

const PresetBlocks& Blocks()
{
    // Built on the first call, once even if several threads arrive together. The tables it reads
    // are compile-time constants, so static initialisers elsewhere may call in too.
    static const PresetBlocks s_blocks;
    return s_blocks;
}
} // namespace

EHandlingValueType HandlingValueType(int32_t index)
{
    // Words need telling apart because their bits are no usable float: the default 0xFFFFFFFF read
    // through GetFloat is a NaN.
    if ((index >= 142 && index <= 157) || (index >= 191 && index <= 194) || (index >= 240 && index <= 243) ||
        (index >= 271 && index <= 273))
        return EHandlingValueType_Word;
    // 208 and 214 are floats in the middle of the switches, so 207 gives Byte, 208 Float and 209
    // Byte again.
    if (index == 29 || (index >= 195 && index <= 220 && index != 208 && index != 214) || index == 239 || index == 267 ||
        index == 268)
        return EHandlingValueType_Byte;
    // Whatever is not listed above counts as a float, and so does an index outside 0 to 292.
    return EHandlingValueType_Float;
}

const HandlingBlock& VehicleDefaultHandling()
{
    return Blocks().m_blocks[EHandlingPreset_Default];
}

// A preset number out of range gets the default block rather than a read past the array, so the
// result can always be used.
const HandlingBlock& HandlingPresetBlock(EHandlingPreset preset)
{
    const int32_t index = preset >= 0 && preset < EHandlingPreset_Count ? preset : EHandlingPreset_Default;
    return Blocks().m_blocks[index];
}

// Gives only the differences, which make up the same block as HandlingPresetBlock when laid over
// VehicleDefaultHandling. Go by count, since the pointer is null for a preset that changes
// nothing; a number out of range is treated as the default preset.
const HandlingOverride* HandlingPresetOverrides(EHandlingPreset preset, int32_t& count)
{
    const int32_t index = preset >= 0 && preset < EHandlingPreset_Count ? preset : EHandlingPreset_Default;
    count = kPresetOverrides[index].m_count;
    return kPresetOverrides[index].m_values;
}
