#pragma once

#include <cstdint>

struct RenderMaterial;

/// Whether a simple effect's material draws in a pass. No material always draws; a bin outside
/// 0-100 (read as a signed byte) never does. In the reduced-lighting passes 7 and 8 only bins 7,
/// 8, 10, 15, 16, 17, 19, 20, 21 and 26-30 draw; in every other pass bins 0, 1, 7, 8 and 14 do not.
bool MaterialPassFilter(const RenderMaterial* material, uint32_t pass);
