#pragma once

#include "tools/content/OccluderSetWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// A wall's occluder for the renderer's tests, written by the content library's writers: one package
/// archive whose only entry is a loadable package holding an "OCGD" set. Its one occluder stands
/// inside a wall close to the camera (an occluder is used only when it looks large from the eye),
/// so that what stands behind the wall is never submitted.
namespace WallOccluderData
{
/// Where the tests put the archive, below the data folder, and the name of its package entry.
inline constexpr const char* kArchivePath = "Square\\Occluders.chunk";
inline constexpr const char* kPackageName = "WallOccluders";
/// Centre of the area the set serves (x, z, metres).
inline constexpr float kAreaCentreX = 32.0f;
inline constexpr float kAreaCentreZ = 32.0f;
/// The wall: the middle of its base (x, z, metres), its turn about the vertical (radians; its
/// local z axis faces the demo camera), its half width, height and half thickness (metres).
inline constexpr float kWallX = 36.0f;
inline constexpr float kWallZ = 40.0f;
inline constexpr float kWallYaw = 0.0f;
inline constexpr float kWallHalfWidth = 2.5f;
inline constexpr float kWallHeight = 6.0f;
inline constexpr float kWallHalfThickness = 0.25f;
/// How far inside the wall's sides and top the occluder's edges lie, metres: the occluder must
/// hide nothing the wall does not.
inline constexpr float kOccluderInset = 0.1f;

/// The occluder's corners in outline order: the wall's middle plane, inset at the sides and top.
std::array<Vector4, 4> WallOccluder();
OccluderSetSpec SetSpec();
/// The archive's bytes; false with a one-line reason.
[[nodiscard]] bool BuildArchive(std::vector<uint8_t>& out, std::string& error);
}
