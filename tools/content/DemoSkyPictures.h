#pragma once

#include <cstdint>
#include <string>

class ChunkArchiveWriter;

/// The pictures of the demo sky: a model data block of materials only, in the sky file beside the
/// dome, whose texture group the sky's rectangles name. List 0 holds the cloud picture (four soft
/// clouds side by side along its top), list 1 the sky picture (the sun, the sun's glow, the moon and
/// the moon's glow in its quarters). Their materials draw after the opaque world in the bin that
/// keeps the order of its draws, depth tested, without depth writes or fog, blended by the
/// picture's alpha.
namespace DemoSkyPictures
{
/// The texture group of the sky's pictures.
inline constexpr uint32_t kGroup = 58;
inline constexpr uint32_t kCloudList = 0;
inline constexpr uint32_t kBodyList = 1;
/// The cloud picture is twice as tall as wide (the sky makes a cloud's quad twice as tall as its
/// rectangle's share of the picture), the sky picture square.
inline constexpr uint32_t kCloudWidth = 128;
inline constexpr uint32_t kCloudHeight = 256;
inline constexpr uint32_t kBodySide = 128;

/// A picture's share of its texture: left, top, right, bottom (0 to 1, top row 0).
struct Cell
{
    float m_left;
    float m_top;
    float m_right;
    float m_bottom;
};
/// The four clouds of the cloud picture.
inline constexpr Cell kCloudCells[4] = {
    {0.0f, 0.0f, 0.25f, 0.125f}, {0.25f, 0.0f, 0.5f, 0.125f}, {0.5f, 0.0f, 0.7f, 0.1f}, {0.7f, 0.0f, 1.0f, 0.15f}};
/// The sun, the sun's glow, the moon and the moon's glow in the sky picture.
inline constexpr Cell kBodyCells[4] = {
    {0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.35f, 0.85f}, {0.5f, 0.5f, 1.0f, 1.0f}};

/// The texture id a sky rectangle gives for a list of the block.
constexpr int32_t TextureId(uint32_t list)
{
    return int32_t(kGroup << 16 | list);
}

/// The ARGB texel (x, y) of the cloud picture and of the sky picture.
uint32_t CloudTexel(uint32_t x, uint32_t y);
uint32_t BodyTexel(uint32_t x, uint32_t y);
/// Adds the model data entry of the pictures to the sky file's inner archive.
bool AddPictureEntry(ChunkArchiveWriter& inner, std::string& error);
}
