#pragma once

#include <cstdint>

class ChunkArchiveWriter;
#include <string>
#include <vector>

/// The pictures particles are drawn with: a model data block of materials only for each effects
/// texture group, one material list a picture number. The built-in effects' group goes into the
/// effects' models ("sfx\sfx.pmu"), the data-driven effects' group beside their definitions in the
/// particle effect file (a package's render resource takes one model data block).
namespace DemoParticlePictures
{
/// The group of the data-driven effects' pictures and the group of the built-in effects' pictures.
inline constexpr uint32_t kEffectFileGroup = 0x22;
inline constexpr uint32_t kBuiltInGroup = 59;
/// Side of a picture, texels.
inline constexpr uint32_t kPictureSide = 32;

/// What a picture shows.
enum EPicture
{
    EPicture_SmokePuff, ///< a soft round puff, light grey: smoke, steam, water
    EPicture_Spark,     ///< a small white-hot spot, added to what lies behind
    EPicture_DustPuff,  ///< a thinner, sandy puff
    EPicture_TyreTread, ///< a dark tread pattern across, wrapping along u: skid marks
    EPicture_Bracket,   ///< a white bar along one edge with a tick at each end: aiming brackets
    EPicture_Tracer,    ///< a bright core band (v 0-0.1 from u 0.33 on) over a soft glow, added
    EPicture_Fireball,  ///< a white-hot round blob, added: fireballs and burning debris
    EPicture_Shadow,    ///< a soft black disc, blended: blob shadows and tree shadows
    EPicture_Glow,      ///< a white glow with a bright core, added: lamp glows
    EPicture_LightPool, ///< a wide soft warm pool, added: light on the ground under lamps
    EPicture_BulletHole, ///< a small dark hole with a grey rim, blended: bullet-hole decals
    EPicture_Lamp,      ///< a white disc with a short soft edge, added, coloured by its vertices: signal lamps
    EPicture_Count,
};

/// The picture a picture number of the effects groups draws.
EPicture PictureOf(uint32_t number);
/// The ARGB texel (x, y) of a picture.
uint32_t PictureTexel(EPicture picture, uint32_t x, uint32_t y);
/// Adds the model data entry of a group's pictures to a package's inner archive.
bool AddPictureEntry(ChunkArchiveWriter& inner, uint32_t group, std::string& error);
}
