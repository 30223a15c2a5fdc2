#pragma once

#include <cstdint>

/// Bits of the render flag word a material hands the render state cache (bits 0-7 its render
/// flags byte, bits 8-23 the 16-bit flag word of its record), named after the state blocks they
/// select. Two pairs select blocks of the same states: Z writes off (0x01 and 0x02, which material
/// classification takes from type-word bits 0x40000 and 0x8000) and multisampling off (0x1000 and
/// 0x2000). What sets the two of a pair apart is not known, so each is named after its bit.
namespace RenderFlag
{
inline constexpr uint32_t kZWriteOff01 = 0x01;
inline constexpr uint32_t kZWriteOff02 = 0x02;
inline constexpr uint32_t kBlendOff = 0x04;          ///< blending and alpha test off, unless a blend was chosen
inline constexpr uint32_t kAdditive = 0x08;
inline constexpr uint32_t kTwoSided = 0x10;
inline constexpr uint32_t kClampVW = 0x20;
inline constexpr uint32_t kClampU = 0x40;
inline constexpr uint32_t kReverseSubtract = 0x80;
inline constexpr uint32_t kMultisampleOff1000 = 0x1000;
inline constexpr uint32_t kMultisampleOff2000 = 0x2000;
inline constexpr uint32_t kZAlways = 0x4000;
inline constexpr uint32_t kAlphaCutout = 0x100000;
}
