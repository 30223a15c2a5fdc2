/*
 * Reads the city table's flash and sign lines and turns what they stored into box and placement
 * fields. ParseSignLine picks a parser by key, and both parsers look their model up by name, so
 * the models must be in the table before these lines are read. DressBox then works from the stored
 * flashes and IsSignModel from the stored signs, while TiltedFields and LeanReach use the tilt a
 * placement carries in radians.
 */
#include "tools/content/DemoSignData.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoModelData.h"

#include <cmath>
#include <numbers>

namespace DemoSignData
{
namespace
{
constexpr uint32_t kHighestLightingKind = 4;
/// Steeper than this a sign would lie down rather than lean.
constexpr float kSteepestTiltDegrees = 45.0f;

float Radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

bool ReadModel(const DemoCityData::Table& table, std::istringstream& words, uint32_t& model, std::string& problem)
{
    std::string name;
    if (!(words >> name))
    {
        problem = "a sign line needs a model";
        return false;
    }
    // A negative index means the name is unknown; it is tested first, so it never reaches the
    // array.
    const int32_t found = table.FindModel(name);
    if (found < 0 || table.m_models[size_t(found)].m_kind != DemoCityData::EModelKind_Box)
    {
        problem = "a sign is a box model, not " + name;
        return false;
    }
    model = uint32_t(found);
    return true;
}

bool ParseFlash(DemoCityData::Table& table, std::istringstream& words, std::string& problem)
{
    Flash flash;
    if (!ReadModel(table, words, flash.m_model, problem))
        return false;
    // The colour is read as hexadecimal, and the stream must go back to decimal for the numbers
    // after it. Writing the rate test as a negation refuses NaN as well.
    if (!(words >> std::hex >> flash.m_argb >> std::dec >> flash.m_rate >> flash.m_lightingKind) ||
        !(flash.m_rate > 0.0f) || flash.m_lightingKind > kHighestLightingKind)
    {
        problem = "a flash needs a colour, a rate above 0 and a lighting kind 0 to 4";
        return false;
    }
    // Refusing a second flash for a model means DressBox finds at most one match.
    for (const Flash& other : table.m_flashes)
        if (other.m_model == flash.m_model)
        {
            problem = "a model flashes once";
            return false;
        }
    table.m_flashes.push_back(flash);
    return true;
}

bool ParseSign(DemoCityData::Table& table, std::istringstream& words, std::string& problem)
{
    DemoCityData::Placement placement;
    float degrees = 0.0f;
    float tilt = 0.0f;
    if (!ReadModel(table, words, placement.m_model, problem))
        return false;
    // An infinite turn has to be caught here: it equals its own floor, so it would pass the
    // quarter-turn test below and reach the integer conversion. The negated tilt test also refuses
    // NaN.
    if (!(words >> placement.m_x >> placement.m_z >> degrees >> tilt) || !std::isfinite(degrees) ||
        !(std::fabs(tilt) <= kSteepestTiltDegrees))
    {
        problem = "a sign needs x, z, a turn and a tilt of at most 45 degrees";
        return false;
    }
    const float quarters = degrees / 90.0f;
    if (quarters != std::floor(quarters))
    {
        problem = "a turn goes a quarter turn at a time";
        return false;
    }
    // The mask wraps turns into 0 to 3, negative ones too: -90 degrees gives -1 and is stored as
    // 3, the same as 270, while 450 gives 5 and is stored as 1.
    placement.m_quarterTurns = uint32_t(int32_t(quarters) & 3);
    placement.m_tilt = Radians(tilt);
    table.m_signs.push_back(placement);
    return true;
}
} // namespace

bool ParseSignLine(DemoCityData::Table& table, const std::string& key, std::istringstream& words, std::string& problem)
{
    // Clearing first keeps an earlier line's message from passing for this line's. The parsers'
    // own results are dropped because a fault already shows in the text; the return value tells
    // only whether the key was known.
    problem.clear();
    if (key == "Flash")
        ParseFlash(table, words, problem);
    else if (key == "Sign")
        ParseSign(table, words, problem);
    else
        return false;
    return true;
}

bool IsSignModel(const DemoCityData::Table& table, uint32_t model)
{
    for (const DemoCityData::Placement& sign : table.m_signs)
        if (sign.m_model == model)
            return true;
    return false;
}

void DressBox(const DemoCityData::Table& table, uint32_t model, DemoModelData::ColouredBox& box)
{
    for (const Flash& flash : table.m_flashes)
        if (flash.m_model == model)
        {
            box.m_flashArgb = flash.m_argb;
            box.m_flashRate = flash.m_rate;
            box.m_lightingKind = flash.m_lightingKind;
        }
}

PlacementFields TiltedFields(const PlacementFields& upright, const DemoCityData::Placement& placement)
{
    PlacementFields fields = upright;
    // An upright placement keeps its fields as they came, including whether it is packed.
    if (placement.m_tilt == 0.0f)
        return fields;
    const float c = std::cos(placement.m_tilt);
    const float s = std::sin(placement.m_tilt);
    Matrix44 tilt = Matrix44::Identity();
    tilt.m_rows[1] = {0.0f, c, s, 0.0f};
    tilt.m_rows[2] = {0.0f, -s, c, 0.0f};
    // The turn is taken from the upright fields, so their angle must be filled in before this
    // call.
    const float yc = std::cos(upright.m_angle);
    const float ys = std::sin(upright.m_angle);
    Matrix44 yaw = Matrix44::Identity();
    yaw.m_rows[0] = {yc, 0.0f, ys, 0.0f};
    yaw.m_rows[2] = {-ys, 0.0f, yc, 0.0f};
    fields.m_packed = false;
    // The tilt goes first so that the lean turns with the sign; swapped, signs with different
    // turns would all lean about the same world axis.
    fields.m_orientation = Quaternion::FromMatrix(Matrix44::Multiply(tilt, yaw));
    return fields;
}

float LeanReach(const DemoCityData::Table& table, const DemoCityData::Placement& placement)
{
    // The top of a box of height 3 leaning 30 degrees moves 3 * 0.5 = 1.5 sideways; the absolute
    // value gives a lean the other way the same reach.
    return table.m_models[placement.m_model].m_height * std::fabs(std::sin(placement.m_tilt));
}
} // namespace DemoSignData
