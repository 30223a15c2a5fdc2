#pragma once

#include <cstddef>
#include <cstdint>

/// The three block layouts of S3TC textures. DXT2 decodes as DXT3 and DXT4 as DXT5: the
/// premultiplied variants differ only in how the texels were authored.
enum EDxtBlockKind
{
    EDxtBlockKind_Dxt1,   ///< 8 bytes: colour with a 1-bit alpha
    EDxtBlockKind_Dxt3,   ///< 16 bytes: 4-bit explicit alpha, then colour
    EDxtBlockKind_Dxt5,   ///< 16 bytes: interpolated alpha, then colour
};

/// Bytes of one 4x4 block.
size_t DxtBlockBytes(EDxtBlockKind kind);
/// Bytes of a whole level of width x height texels (partial blocks count whole, at least one).
size_t DxtLevelBytes(EDxtBlockKind kind, uint32_t width, uint32_t height);
/// Bytes from one row of blocks to the next: the pitch a locked compressed level has.
size_t DxtRowPitch(EDxtBlockKind kind, uint32_t width);

/// Decodes a level of S3TC blocks into texels of four bytes in R, G, B, A order, rows top
/// first, width * 4 bytes a row, for drivers that cannot sample compressed textures. False
/// when `blockBytes` is smaller than the level needs; nothing is written then.
[[nodiscard]] bool DecodeDxtLevel(EDxtBlockKind kind, const uint8_t* blocks, size_t blockBytes, uint32_t width,
                                  uint32_t height, uint8_t* rgba);
