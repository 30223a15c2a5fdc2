/*
 * Reads a mood's lighting values from keyed text, hands them back by key number, and blends two
 * moods into one. The table kRules ties each key name to a kind and to the field it fills:
 * ParseKeys finds a word in it and ReadValue writes through the matching rule, while GetKeyValue
 * reads back through the same rule. Blend does not use the table but names its fields one by one,
 * so a new key that should fade between moods needs a line there as well. ParseKeys also works out
 * m_hasFogColour2, which Blend relies on in both of its sources, so parsing has to come before
 * blending.
 */
#include "effects/world/LightingSettings.h"

#include "core/files/ConfigTokenizer.h"

#include <cmath>
#include <strings.h>

namespace
{
// The kind decides how many numbers a key takes and which member pointer of its rule is followed.
// ReadValue and GetKeyValue both switch on it, so a new kind needs a case in each.
enum EKeyKind
{
    EKeyKind_Colour,
    EKeyKind_FogFloat,
    EKeyKind_FogColour,
    // One number stored in the w of a vector whose other components belong to another key:
    // CAR_SPECULAR_INTENSITY fills the w of the vector that CAR_SPECULAR_COLOUR fills.
    EKeyKind_Fourth,
    EKeyKind_ParticleIntensity,
    EKeyKind_Float,
    EKeyKind_Int,
    EKeyKind_Bool,
};

/// One key of the lighting file: its name, its kind and where its value lives.
struct KeyRule
{
    const char* m_name;
    EKeyKind m_kind;
    // At most one of these pointers is set, and it must be the one the kind calls for, since
    // following a null member pointer is undefined. The fog colour and particle intensity kinds
    // set none, because their cases name the fields directly.
    Vector4 LightingSettings::*m_colour = nullptr;
    float LightingSettings::*m_float = nullptr;
    int32_t LightingSettings::*m_int = nullptr;
    bool LightingSettings::*m_bool = nullptr;
    // Relative to ViewFog rather than to the settings, so it is applied to m_fog.
    float ViewFog::*m_fog = nullptr;
};

using LS = LightingSettings;

// These helpers fill KeyRule by position, which keeps kind and pointer in step. Reordering the
// fields of KeyRule means changing the number of nullptr entries in each helper.
KeyRule Colour(const char* name, Vector4 LS::*member)
{
    return {name, EKeyKind_Colour, member};
}
KeyRule Fourth(const char* name, Vector4 LS::*member)
{
    return {name, EKeyKind_Fourth, member};
}
KeyRule Float(const char* name, float LS::*member)
{
    return {name, EKeyKind_Float, nullptr, member};
}
KeyRule Int(const char* name, int32_t LS::*member)
{
    return {name, EKeyKind_Int, nullptr, nullptr, member};
}
KeyRule Bool(const char* name, bool LS::*member)
{
    return {name, EKeyKind_Bool, nullptr, nullptr, nullptr, member};
}
KeyRule Fog(const char* name, float ViewFog::*member)
{
    return {name, EKeyKind_FogFloat, nullptr, nullptr, nullptr, nullptr, member};
}

// In the order the reader tries them.
const KeyRule kRules[LightingSettings::kKeyCount] = {
    Colour("LIGHT_AMBIENT_COLOUR", &LS::m_lightAmbientColour),
    Colour("LIGHT_DIRECTIONAL_COLOUR", &LS::m_lightDirectionalColour),
    Colour("LIGHT_DIRECTIONAL_VECTOR", &LS::m_lightDirectionalVector),
    Colour("SHADOW_VECTOR", &LS::m_shadowVector),
    Fog("FOG_NEARDISTANCE", &ViewFog::m_nearDistance),
    Fog("FOG_NEARVALUE", &ViewFog::m_nearValue),
    Fog("FOG_FARDISTANCE", &ViewFog::m_farDistance),
    Fog("FOG_FARVALUE", &ViewFog::m_farValue),
    {"FOG_COLOUR", EKeyKind_FogColour},
    Colour("CAR_SPECULAR_COLOUR", &LS::m_carSpecularColour),
    Fourth("CAR_SPECULAR_INTENSITY", &LS::m_carSpecularColour),
    Float("CAR_SPECULAR_INTENSITY_AWAY_SUN", &LS::m_carSpecularIntensityAwaySun),
    Colour("NEAR_WATER_COLOUR", &LS::m_nearWaterColour),
    Colour("SHINY_ROAD_TINT", &LS::m_shinyRoadTint),
    Fourth("SHINY_ROAD_INTENSITY", &LS::m_shinyRoadTint),
    Colour("SHINY_WATER_TINT", &LS::m_shinyWaterTint),
    Colour("SHORE_WAVE_COLOUR", &LS::m_shoreWaveColour),
    Fourth("SHORE_WAVE_INTENSITY", &LS::m_shoreWaveColour),
    Colour("PARTICLE_COLOUR", &LS::m_particleColour),
    {"PARTICLE_INTENSITY", EKeyKind_ParticleIntensity},
    Int("DYNAMIC_SKYDOME_INDEX", &LS::m_dynamicSkydomeIndex),
    Colour("FOG_COLOUR_2", &LS::m_fogColour2),
    Colour("DYNAMIC_SKYDOME_EAST_CLOUDS", &LS::m_eastClouds),
    Colour("DYNAMIC_SKYDOME_WEST_CLOUDS", &LS::m_westClouds),
    Int("DYNAMIC_SUN_ON", &LS::m_dynamicSunOn),
    Int("DYNAMIC_MOON_ON", &LS::m_dynamicMoonOn),
    Colour("SUN_MOON_COLOUR", &LS::m_sunMoonColour),
    Colour("SUN_MOON_GLOW_COLOUR", &LS::m_sunMoonGlowColour),
    Float("SUN_MOON_SIZE_MODIFIER", &LS::m_sunMoonSizeModifier),
    Float("SUN_MOON_GLOW_SIZE_MODIFIER", &LS::m_sunMoonGlowSizeModifier),
    Int("SKY_STATIC_SPHERE_SUBSTANCE", &LS::m_skyStaticSphereSubstance),
    Float("STREET_LIGHT_OPACITY", &LS::m_streetLightOpacity),
    Float("TREE_SHADOW_OPACITY", &LS::m_treeShadowOpacity),
    Float("STREET_LAMP_SIZE_X_MODIFIER", &LS::m_streetLampSizeXModifier),
    Float("STREET_LAMP_SIZE_Y_MODIFIER", &LS::m_streetLampSizeYModifier),
    Int("STREET_LAMP_SUBSTANCE", &LS::m_streetLampSubstance),
    Float("NIGHT_TIME_LIGHTING", &LS::m_nightTimeLighting),
    Bool("NIGHT_TIME", &LS::m_nightTime),
    Bool("VEHICLE_HEADLIGHT_BEAMS", &LS::m_vehicleHeadlightBeams),
    Bool("VEHICLE_HEADLIGHT_FLARES", &LS::m_vehicleHeadlightFlares),
    Bool("VEHICLE_LAMP_BLURS", &LS::m_vehicleLampBlurs),
    Bool("VEHICLE_LIT_INSTANCE", &LS::m_vehicleLitInstance),
    Bool("VEHICLE_SHADOW", &LS::m_vehicleShadow),
    Bool("VEHICLE_BLOB_SHADOW", &LS::m_vehicleBlobShadow),
    Float("HEAD_LIGHT_INTENSITY", &LS::m_headLightIntensity),
    Bool("ENABLE_LIGHT_GLOW", &LS::m_enableLightGlow),
    Float("LIGHT_GLOW_INTENSITY", &LS::m_lightGlowIntensity),
    Float("TREE_RANGE", &LS::m_treeRange),
    Float("TREE_OFFSET", &LS::m_treeOffset),
    Float("TREE_COLOUR_VARIATION", &LS::m_treeColourVariation),
    Float("TREE_BRIGHTNESS_VARIATION", &LS::m_treeBrightnessVariation),
    Colour("TREE_WALL_COLOUR", &LS::m_treeWallColour),
    Colour("PROJECTED_HEADLIGHT_COLOUR", &LS::m_projectedHeadlightColour),
    Float("CAR_ENVIRONMENT_LERP_FACTOR", &LS::m_carEnvironmentLerpFactor),
    Colour("DIRECTIONAL_FADE_COLOUR", &LS::m_directionalFadeColour),
};

/// Up to four numbers into the components in turn; a missing or non-finite number keeps its
/// component.
void ReadComponents(const ConfigTokenizer& text, const char*& cursor, float* (&components)[4])
{
    // The first failed read ends the loop, so 0.2 0.4 followed by a failure changes the first two
    // components and leaves the others. A colour given as three numbers thus keeps a w set earlier
    // by its intensity key, while a fourth number replaces it.
    for (float* component : components)
    {
        float value = 0.0f;
        if (!text.ReadFloat(cursor, value))
            return;
        // A non-finite number still uses up its place: the next number goes to the next component,
        // not to this one.
        if (std::isfinite(value))
            *component = value;
    }
}

void ReadColour(const ConfigTokenizer& text, const char*& cursor, Vector4& colour)
{
    float* components[4] = {&colour.x, &colour.y, &colour.z, &colour.w};
    ReadComponents(text, cursor, components);
}

void ReadOne(const ConfigTokenizer& text, const char*& cursor, float& out)
{
    // Read into a local first, so a failed or non-finite read leaves the field as it was.
    float value = 0.0f;
    if (text.ReadFloat(cursor, value) && std::isfinite(value))
        out = value;
}

void ReadValue(LightingSettings& record, const KeyRule& rule, const ConfigTokenizer& text, const char*& cursor)
{
    switch (rule.m_kind)
    {
    case EKeyKind_Colour:
        ReadColour(text, cursor, record.*rule.m_colour);
        break;
    case EKeyKind_FogFloat:
        ReadOne(text, cursor, record.m_fog.*rule.m_fog);
        break;
    case EKeyKind_FogColour:
        ReadColour(text, cursor, record.m_fog.m_colour);
        break;
    case EKeyKind_Fourth:
        ReadOne(text, cursor, (record.*rule.m_colour).w);
        break;
    case EKeyKind_ParticleIntensity:
    {
        // The first number is the particle colour's intensity; further ones colour the shore waves.
        float* components[4] = {&record.m_particleColour.w, &record.m_shoreWaveColour.x, &record.m_shoreWaveColour.y,
                                &record.m_shoreWaveColour.z};
        // With 0.5 0.1 0.2 0.3 the particle colour's w becomes 0.5 and the shore wave colour 0.1,
        // 0.2, 0.3; with 0.5 alone the shore waves are untouched. The shore wave key writes the
        // same fields, so whichever comes later in the text wins.
        ReadComponents(text, cursor, components);
        break;
    }
    case EKeyKind_Float:
        ReadOne(text, cursor, record.*rule.m_float);
        break;
    case EKeyKind_Int:
    {
        int value = 0;
        if (text.ReadInt(cursor, value))
            record.*rule.m_int = value;
        break;
    }
    case EKeyKind_Bool:
    {
        int value = 0;
        // Any number but zero switches the flag on, so 2 reads as true and GetKeyValue reports it
        // as 1.
        if (text.ReadInt(cursor, value))
            record.*rule.m_bool = value != 0;
        break;
    }
    }
}

float Mix(float a, float b, float t)
{
    // t is not clamped. For finite values 0 gives exactly a and 1 exactly b; 10 and 20 at 0.25
    // give 12.5.
    return (1.0f - t) * a + t * b;
}

Vector4 Mix(const Vector4& a, const Vector4& b, float t)
{
    // The w is mixed too, so intensities kept there fade along with their colours.
    return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t), Mix(a.w, b.w, t)};
}

/// The vector flattened onto the ground and made unit length (zero when it has no length there).
Vector4 Flattened(const Vector4& v)
{
    Vector4 flat{v.x, 0.0f, v.z, 0.0f};
    const float length = flat.Length3();
    // The test avoids dividing by zero for a vector pointing straight up or down. As an example,
    // (3, 5, 4) loses its height, has length 5 and becomes (0.6, 0, 0.8).
    return length > 0.0f ? flat.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

Vector4 TurnedFog(const LightingSettings& mood, float e)
{
    // At e = 1 the result is the mood's first fog colour, at e = 0 its second. A mood without a
    // second one keeps its first whatever e is.
    return mood.m_hasFogColour2 ? Mix(mood.m_fog.m_colour, mood.m_fogColour2, 1.0f - e) : mood.m_fog.m_colour;
}

bool SameVector(const Vector4& a, const Vector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

const char* LightingSettings::GetKeyName(int key)
{
    // Key numbers are positions in kRules, so moving a row changes the number of every key between
    // its old and new place.
    return key >= 0 && key < kKeyCount ? kRules[key].m_name : nullptr;
}

// Returns how many floats were written, 0 for a number outside the table. Elements of out beyond
// that count are left alone.
int LightingSettings::GetKeyValue(int key, float (&out)[4]) const
{
    if (key < 0 || key >= kKeyCount)
        return 0;
    const KeyRule& rule = kRules[key];
    auto four = [&out](const Vector4& v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
        return 4;
    };
    switch (rule.m_kind)
    {
    case EKeyKind_Colour:
        return four(this->*rule.m_colour);
    case EKeyKind_FogFloat:
        out[0] = m_fog.*rule.m_fog;
        return 1;
    case EKeyKind_FogColour:
        return four(m_fog.m_colour);
    case EKeyKind_Fourth:
        out[0] = (this->*rule.m_colour).w;
        return 1;
    case EKeyKind_ParticleIntensity:
        // The same four fields in the same order as ReadValue fills them, so what was read comes
        // back unchanged.
        return four(Vector4{m_particleColour.w, m_shoreWaveColour.x, m_shoreWaveColour.y, m_shoreWaveColour.z});
    case EKeyKind_Float:
        out[0] = this->*rule.m_float;
        return 1;
    case EKeyKind_Int:
        // A float holds whole numbers exactly up to 16777216; larger ones may come back rounded.
        out[0] = float(this->*rule.m_int);
        return 1;
    case EKeyKind_Bool:
        out[0] = (this->*rule.m_bool) ? 1.0f : 0.0f;
        return 1;
    }
    return 0;
}

void LightingSettings::ParseKeys(const ConfigTokenizer& text)
{
    const char* cursor = text.Buffer();
    // Without a buffer no key is read and the values stay as they are, but both flags below are
    // still set.
    if (cursor != nullptr)
    {
        (void)text.SkipBlanks(cursor);
        // CAR_SPECULAR_INTENSITY_AWAY_SUN has 31 characters and fills this exactly with its
        // terminator. A longer key name needs a larger array.
        char word[32];
        while (text.ReadWord(cursor, word, sizeof(word)))
        {
            const KeyRule* found = nullptr;
            for (const KeyRule& rule : kRules)
            {
                // The whole word must match, ignoring case, so FOG_COLOUR and FOG_COLOUR_2 cannot
                // be mistaken for each other whatever their order in the table.
                if (strcasecmp(word, rule.m_name) == 0)
                {
                    found = &rule;
                    break;
                }
            }
            // An unknown key loses the rest of its line, so its values are not taken for keys.
            // After a known key the cursor stays where the value reads left it. A key given twice
            // is applied twice, and the later values win.
            if (found != nullptr)
                ReadValue(*this, *found, text, cursor);
            else
                text.SkipLine(cursor);
        }
    }
    m_loaded = true;
    // Done after the loop because the second fog colour may come anywhere in the text. The
    // comparison is exact and includes w, so a text that spells out kNoFogColour2 itself counts as
    // having no second colour.
    m_hasFogColour2 = !SameVector(m_fogColour2, kNoFogColour2);
}

// g runs from a at 0 to b at 1 and is not clamped. Fields not assigned here, such as
// m_dynamicSkydomeIndex and m_fogColour2, keep what this record already held.
void LightingSettings::Blend(const LightingSettings& a, const LightingSettings& b, float g,
                             const Vector4& cameraForward)
{
    // Interpolated values.
    m_lightAmbientColour = Mix(a.m_lightAmbientColour, b.m_lightAmbientColour, g);
    m_lightDirectionalColour = Mix(a.m_lightDirectionalColour, b.m_lightDirectionalColour, g);
    // Mixed per component and not made unit length again. The fog step below reads this blended
    // vector, so it has to be set before that.
    m_lightDirectionalVector = Mix(a.m_lightDirectionalVector, b.m_lightDirectionalVector, g);
    m_shadowVector = Mix(a.m_shadowVector, b.m_shadowVector, g);
    m_fog.m_nearDistance = Mix(a.m_fog.m_nearDistance, b.m_fog.m_nearDistance, g);
    m_fog.m_nearValue = Mix(a.m_fog.m_nearValue, b.m_fog.m_nearValue, g);
    m_fog.m_farDistance = Mix(a.m_fog.m_farDistance, b.m_fog.m_farDistance, g);
    m_fog.m_farValue = Mix(a.m_fog.m_farValue, b.m_fog.m_farValue, g);
    m_carSpecularColour = Mix(a.m_carSpecularColour, b.m_carSpecularColour, g);
    m_carSpecularIntensityAwaySun = Mix(a.m_carSpecularIntensityAwaySun, b.m_carSpecularIntensityAwaySun, g);
    m_nearWaterColour = Mix(a.m_nearWaterColour, b.m_nearWaterColour, g);
    m_shinyRoadTint = Mix(a.m_shinyRoadTint, b.m_shinyRoadTint, g);
    m_shoreWaveColour = Mix(a.m_shoreWaveColour, b.m_shoreWaveColour, g);
    m_particleColour = Mix(a.m_particleColour, b.m_particleColour, g);
    m_eastClouds = Mix(a.m_eastClouds, b.m_eastClouds, g);
    m_westClouds = Mix(a.m_westClouds, b.m_westClouds, g);
    m_sunMoonColour = Mix(a.m_sunMoonColour, b.m_sunMoonColour, g);
    m_sunMoonGlowColour = Mix(a.m_sunMoonGlowColour, b.m_sunMoonGlowColour, g);
    m_sunMoonSizeModifier = Mix(a.m_sunMoonSizeModifier, b.m_sunMoonSizeModifier, g);
    m_sunMoonGlowSizeModifier = Mix(a.m_sunMoonGlowSizeModifier, b.m_sunMoonGlowSizeModifier, g);
    m_streetLightOpacity = Mix(a.m_streetLightOpacity, b.m_streetLightOpacity, g);
    m_treeShadowOpacity = Mix(a.m_treeShadowOpacity, b.m_treeShadowOpacity, g);
    m_streetLampSizeXModifier = Mix(a.m_streetLampSizeXModifier, b.m_streetLampSizeXModifier, g);
    m_streetLampSizeYModifier = Mix(a.m_streetLampSizeYModifier, b.m_streetLampSizeYModifier, g);
    m_nightTimeLighting = Mix(a.m_nightTimeLighting, b.m_nightTimeLighting, g);
    m_headLightIntensity = Mix(a.m_headLightIntensity, b.m_headLightIntensity, g);
    m_lightGlowIntensity = Mix(a.m_lightGlowIntensity, b.m_lightGlowIntensity, g);
    m_treeRange = Mix(a.m_treeRange, b.m_treeRange, g);
    m_treeOffset = Mix(a.m_treeOffset, b.m_treeOffset, g);
    m_treeColourVariation = Mix(a.m_treeColourVariation, b.m_treeColourVariation, g);
    m_treeBrightnessVariation = Mix(a.m_treeBrightnessVariation, b.m_treeBrightnessVariation, g);
    m_treeWallColour = Mix(a.m_treeWallColour, b.m_treeWallColour, g);
    m_projectedHeadlightColour = Mix(a.m_projectedHeadlightColour, b.m_projectedHeadlightColour, g);
    m_carEnvironmentLerpFactor = Mix(a.m_carEnvironmentLerpFactor, b.m_carEnvironmentLerpFactor, g);
    m_directionalFadeColour = Mix(a.m_directionalFadeColour, b.m_directionalFadeColour, g);

    // The fog colour turns towards a mood's second fog colour as the camera looks against the light.
    Vector4 fogA = a.m_fog.m_colour;
    Vector4 fogB = b.m_fog.m_colour;
    // One mood with a second colour is enough to need the angle; TurnedFog leaves the other mood's
    // colour alone.
    if (a.m_hasFogColour2 || b.m_hasFogColour2)
    {
        // Maps the dot product from -1..1 to 0..1. Looking along the light vector gives 1 and the
        // first colour, looking the opposite way gives 0 and the second, and sideways gives 0.5. A
        // camera or light vector with no length on the ground has a dot product of 0 and so also
        // lands halfway.
        const float e = 0.5f * Flattened(m_lightDirectionalVector).Dot3(Flattened(cameraForward)) + 0.5f;
        fogA = TurnedFog(a, e);
        fogB = TurnedFog(b, e);
    }
    // Each mood's colour is turned first and the results are mixed after. With e = 0.25, a
    // component of 0.4 turning to 0.8 in a becomes 0.7; against 0.2 in b without a second colour,
    // g = 0.5 gives 0.45.
    m_fog.m_colour = Mix(fogA, fogB, g);

    // Switches and substances come from the earlier mood.
    m_dynamicSunOn = a.m_dynamicSunOn;
    // These have no halfway state, so even at g = 0.99 they still hold the values of a; they
    // change when the caller passes another mood as a.
    m_dynamicMoonOn = a.m_dynamicMoonOn;
    m_skyStaticSphereSubstance = a.m_skyStaticSphereSubstance;
    m_streetLampSubstance = a.m_streetLampSubstance;
    m_nightTime = a.m_nightTime;
    m_vehicleHeadlightBeams = a.m_vehicleHeadlightBeams;
    m_vehicleHeadlightFlares = a.m_vehicleHeadlightFlares;
    m_vehicleLampBlurs = a.m_vehicleLampBlurs;
    m_vehicleLitInstance = a.m_vehicleLitInstance;
    m_vehicleShadow = a.m_vehicleShadow;
    m_vehicleBlobShadow = a.m_vehicleBlobShadow;
    m_enableLightGlow = a.m_enableLightGlow;
}
