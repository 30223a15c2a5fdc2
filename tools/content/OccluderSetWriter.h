#pragma once

#include "core/maths/Vector4.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The occluders of one package and the centre of the area they serve.
struct OccluderSetSpec
{
    float m_centreX = 0.0f;   ///< metres
    float m_centreZ = 0.0f;   ///< metres
    /// Each occluder's four corners in outline order (round the quad); w is written as 1.
    std::vector<std::array<Vector4, 4>> m_outlines;
};

/// Writes "OCGD" entries: the area centre x and z, the occluder count and the occluders, each as
/// four points stored as outline corners 0, 1, 3, 2.
namespace OccluderSetWriter
{
/// The entry's bytes; false with a one-line reason for an outline the game would refuse (a
/// coordinate not finite, or no area).
[[nodiscard]] bool Write(const OccluderSetSpec& spec, std::vector<uint8_t>& out, std::string& error);
/// An image archive holding the entry alone (entry version 5, named `name`): what a chunk loader
/// takes in from one entry of a package archive. False with a reason.
[[nodiscard]] bool WritePackage(const OccluderSetSpec& spec, const std::string& name, std::vector<uint8_t>& out, std::string& error);
}
