// The editor's paint: the part names of the paint page, colour steps and colours read from event
// names, sent to the vehicle as they change.
#include "game/garage/GarageEditor.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
constexpr int32_t kMessageBaseColour = 42;
constexpr float kChannelScale = 0.003921569f;

struct PaintPartName
{
    const char* m_name;
    int32_t m_part;
};

constexpr PaintPartName kPaintParts[] = {
    {"base", 0}, {"fbumper", 35}, {"fspoiler", 35}, {"rspoiler", 124}, {"skirts", 125}, {"rbumper", 36}, {"bonnet", 4},
};

// Channel 0 is the lowest byte: for 0x00FF8040 the channels 0, 1 and 2 give 64, 128 and 255.
uint8_t ChannelOf(uint32_t colour, int channel)
{
    return uint8_t(colour >> (8 * channel));
}

/// Reads the number after "<letter>=" in the text; false when the key is missing or its value is no
/// finite number.
bool ReadChannel(const char* text, char letter, float& out)
{
    const char key[3] = {letter, '=', '\0'};
    const char* const at = std::strstr(text, key);
    if (at == nullptr)
        return false;
    char* end = nullptr;
    const float value = std::strtof(at + 2, &end);
    // strtof leaves end where it started when it finds no number; it also accepts "inf" and turns
    // an overflow into infinity, which the isfinite test refuses.
    if (end == at + 2 || !std::isfinite(value))
        return false;
    out = value;
    return true;
}
} // namespace

int32_t GarageEditor::PartIdFromName(const char* name)
{
    for (const PaintPartName& part : kPaintParts)
    {
        // The null test lets a null name fall through to kPartNone; letter case is ignored.
        if (name != nullptr && strcasecmp(name, part.m_name) == 0)
            return part.m_part;
    }
    return kPartNone;
}

void GarageEditor::ParseColour(const char* text, float (&colour)[3])
{
    if (text == nullptr)
        return;
    const char letters[3] = {'r', 'g', 'b'};
    for (int channel = 0; channel < 3; ++channel)
    {
        float value = 0.0f;
        // The clamp comes before the scaling, so "r=300" gives about 1.
        if (ReadChannel(text, letters[channel], value))
            colour[channel] = std::clamp(value, 0.0f, 255.0f) * kChannelScale;
    }
}

int GarageEditor::GetColourChannel(int channel) const
{
    // Only the base part has a colour to read; any other selected part answers 0 as well.
    if (m_paintPart != kPartBase || channel < 0 || channel > 2)
        return 0;
    return ChannelOf(m_setup.GetColourBytes(), channel);
}

void GarageEditor::StepColour(int channel, int32_t step)
{
    if (m_vehicle == nullptr || m_paintPart != kPartBase || channel < 0 || channel > 2)
        return;
    const uint32_t colour = m_setup.GetColourBytes();
    // Only the first change remembers the colour, so after several steps RestoreColour still goes
    // back to the one before them all.
    if (!m_colourChanged)
    {
        m_colourBefore = colour;
        m_colourChanged = true;
    }
    uint8_t bytes[3] = {ChannelOf(colour, 0), ChannelOf(colour, 1), ChannelOf(colour, 2)};
    // The sum is made in 64 bits so that a large step cannot overflow before the clamp: 250 with
    // step 5 gives 260, kept as 255.
    const int64_t value = int64_t(bytes[channel]) + int64_t(step) * kColourStepFactor;
    bytes[channel] = uint8_t(std::clamp<int64_t>(value, 0, 255));
    m_setup.SetColourBytes(bytes[0], bytes[1], bytes[2]);
    StoreSetup();
    SendMessage(m_vehicle, kMessageBaseColour);
}

void GarageEditor::SetColour(const float (&colour)[3])
{
    if (m_vehicle == nullptr || m_paintPart != kPartBase)
        return;
    if (!m_colourChanged)
    {
        m_colourBefore = m_setup.GetColourBytes();
        m_colourChanged = true;
    }
    uint8_t bytes[3];
    // Rounding instead of truncating brings a colour from ParseColour back to its byte: 200 scales
    // to about 0.784 and returns as 200.
    for (int channel = 0; channel < 3; ++channel)
        bytes[channel] = uint8_t(std::lround(std::clamp(colour[channel], 0.0f, 1.0f) * 255.0f));
    m_setup.SetColourBytes(bytes[0], bytes[1], bytes[2]);
    StoreSetup();
    SendMessage(m_vehicle, kMessageBaseColour);
}

void GarageEditor::RestoreColour()
{
    // The selected part is not tested, so the colour can be put back after another part was
    // selected.
    if (m_vehicle == nullptr || !m_colourChanged)
        return;
    m_setup.SetColourBytes(ChannelOf(m_colourBefore, 0), ChannelOf(m_colourBefore, 1), ChannelOf(m_colourBefore, 2));
    // With the flag cleared the next change remembers a new colour, and a second restore does
    // nothing.
    m_colourChanged = false;
    StoreSetup();
    SendMessage(m_vehicle, kMessageBaseColour);
}
