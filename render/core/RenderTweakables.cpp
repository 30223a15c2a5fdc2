/*
 * Keeps the renderer's named integer settings, each with a minimum, a maximum and a current value.
 * FillDefaults copies the constant rows into the records, and from then on settings are read and
 * written by row index. An index that IsIndex refuses reads as null or zero and stores nothing.
 * The draw-untextured setting is also held in the renderer state, so both FillDefaults and
 * SetValue pass it on to keep the two in step.
 */
#include "render/core/RenderTweakables.h"

#include "render/core/RendererState.h"

#include <cstring>

namespace
{

/// A row of the settings table as it starts out.
struct TweakableDefault
{
    const char* m_name;
    // The limits are carried along as data for readers of the table; neither FillDefaults nor
    // SetValue clamps a value to them.
    int32_t m_minimum;
    int32_t m_maximum;
    // Values are whole numbers, so fractions are expressed against the maximum: 35 with a maximum
    // of 100 gives a ratio of 0.35.
    int32_t m_value;
};

// "Choose Lod" starts below its own minimum, and rows 62 and 63 keep their surrounding blanks:
// tools that list the table show them as they are.
constexpr TweakableDefault kDefaults[ERendererTweakable_Count] = {
    {"Use draw*UP calls", 0, 1, 0},
    {"Full bright brightness", 0, 200, 118},
    {"Ambient Intensity", 0, 100, 35},
    {"Serialise draw lists", 0, 1, 1},
    {"min hyperlow screen width", 0, 100, 25},
    {"min hyperlow screen height", 0, 100, 8},
    {"Use high lod for low lod statics", 0, 1, 1},
    {"Ambient Bias", 0, 100, 10},
    {"Disable Texture Clamp", 0, 1, 0},
    {"Glow colour threshold R", 0, 255, 230},
    {"Glow colour threshold G", 0, 255, 230},
    {"Glow colour threshold B", 0, 255, 230},
    {"Glow pp multiply", 0, 300, 100},
    {"Glow filter pass count", 1, 100, 4},
    {"Glow per pass blend amount", 0, 100, 100},
    {"Glow filter initial radius", 0, 100, 2},
    {"Glow filter radius increment", 0, 100, 4},
    {"Glow final blend", -1, 100, 20},
    {"Glow initial copy radius", 0, 100, 11},
    {"Soft shadows", 0, 1, 1},
    {"Enable Shadow culling", 0, 1, 1},
    {"Rarezuvav trip amount", 0, 100, 0},
    {"Specular Red channel", 0, 255, 0},
    {"Specular Green channel", 0, 255, 0},
    {"Specular Blue channel", 0, 255, 0},
    {"Car specular power", 0, 255, 40},
    {"Road Shine Red channel", 0, 255, 0},
    {"Road Shine Green channel", 0, 255, 0},
    {"Road Shine Blue channel", 0, 255, 0},
    {"Gamma Red", 0, 300, 110},
    {"Gamma Green", 0, 300, 110},
    {"Gamma Blue", 0, 300, 110},
    {"Lowest Model Container", 0, 65536, 0},
    {"Highest Model Container", 0, 65536, 65536},
    {"Lowest Model Handle", 0, 65535, 0},
    {"Highest Model Handle", 0, 65535, 65535},
    {"Lowest SubModel", 0, 65535, 0},
    {"Highest SubModel", 0, 65535, 65535},
    {"Lowest Bin", 0, 65535, 0},
    {"Highest Bin", 0, 65535, 65535},
    {"Draw untextured", 0, 1, 0},
    {"GPU timings", 0, 1, 0},
    {"Lock frame to 2 vsyncs", 0, 1, 0},
    {"Indepth pix debugging", 0, 1, 0},
    {"FOV override", 0, 314, 0},
    {"Near plane", 0, 100, 0},
    {"FOG Start", 0, 5000, 0},
    {"FOG End", 0, 5000, 0},
    {"FOG clamp", 0, 100, 0},
    {"FOG Colour", 0, 255, 255},
    {"Display Num Materials", 0, 1, 0},
    {"Display ModelHandles", 0, 1, 0},
    {"Display UID", 0, 1, 0},
    {"Choose Lod", 1, 6, 0},
    {"Draw Bounding Boxes", 0, 1, 0},
    {"Display Total Lod Instances", 0, 2, 0},
    {"Display Total Non ID Lod Instances", 0, 2, 0},
    {"Night emiSsive", 0, 100, 0},
    {"unused", 0, 1, 0},
    {"Display Num Polys", 0, 1, 0},
    {"Environment Additive amount", 0, 100, 60},
    {"Environment Lerp factor", 0, 100, 35},
    {" unused ", 0, 255, 166},
    {" unused ", 0, 255, 160},
    {"Shadows On or Off", 0, 1, 1},
    {"Particles On or Off", 0, 1, 1},
    {"Contrast", 0, 200, 100},
    {"Hyperlow near cull", 0, 1000, 175},
    {"Hyperlow far cull", 0, 1000, 200},
    {"Lowest Render Bin", 0, 72, 0},
    {"Highest Render Bin", 0, 72, 72},
    {"Show Overdraw", 0, 1, 0},
    {"Projected head light FOV", 5, 120, 60},
    {"Water Shine Red channel", 0, 255, 60},
    {"Water Shine Green channel", 0, 255, 60},
    {"Water Shine Blue channel", 0, 255, 60},
    {"Show Room Masks", 0, 1, 0},
};

} // namespace

// The table is built on the first call, so it can be reached from other static initialisers
// whatever their order.
RendererTweakableTable& RendererTweakableTable::Instance()
{
    static RendererTweakableTable s_table;
    return s_table;
}

// Overwrites every record, so values set earlier are lost.
void RendererTweakableTable::FillDefaults()
{
    for (int32_t index = 0; index < ERendererTweakable_Count; ++index)
    {
        // A row's position is its index: inserting or moving one without the matching change to
        // the enumeration would give settings each other's names and limits. A row left off the
        // end would be zero-initialised and hand strncpy a null name.
        const TweakableDefault& row = kDefaults[index];
        RendererTweakableRecord& record = m_records[index];
        // strncpy adds no terminator when a name fills its limit. The last byte is cleared here
        // and kept out of the copy, so a name that is too long is cut but still ends in zero.
        std::memset(record.m_name, 0, sizeof record.m_name);
        std::strncpy(record.m_name, row.m_name, sizeof record.m_name - 1);
        record.m_minimum = row.m_minimum;
        record.m_maximum = row.m_maximum;
        record.m_value = row.m_value;
    }
    // The loop writes the records directly, bypassing SetValue, so the renderer state has to be
    // told here.
    GetRendererState().SetDrawUntextured(m_records[ERendererTweakable_DrawUntextured].m_value != 0);
}

// The pointer leads into the table itself, so later SetValue and FillDefaults calls show through
// it.
const RendererTweakableRecord* RendererTweakableTable::GetRecord(int32_t index) const
{
    return IsIndex(index) ? &m_records[index] : nullptr;
}

// Zero is also a genuine minimum, so a caller that must tell a bad index apart should check
// GetRecord for null.
int32_t RendererTweakableTable::GetMinimum(int32_t index) const
{
    return IsIndex(index) ? m_records[index].m_minimum : 0;
}

// A bad index gives 0, so code dividing by the maximum has to handle zero first.
int32_t RendererTweakableTable::GetMaximum(int32_t index) const
{
    return IsIndex(index) ? m_records[index].m_maximum : 0;
}

int32_t RendererTweakableTable::GetValue(int32_t index) const
{
    return IsIndex(index) ? m_records[index].m_value : 0;
}

// Stores the value as given, so keeping it within the row's limits is up to the caller: 150 sent
// to a row limited to 100 reads back as 150.
void RendererTweakableTable::SetValue(int32_t index, int32_t value)
{
    if (IsIndex(index))
    {
        m_records[index].m_value = value;
    }
    // The handle tables answer the white default material in the draw's own bin while it is set.
    if (index == ERendererTweakable_DrawUntextured)
        GetRendererState().SetDrawUntextured(value != 0);
}
