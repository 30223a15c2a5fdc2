#pragma once

#include "render/device/DdsData.h"

#include "platform/graphics/GraphicsResult.h"

#include <cstdint>

class DeviceTexture;
class GraphicsResourceFactory;

/// Makes a managed 2-D texture from a DDS image (not a cube map). Images whose largest side is
/// above maxTextureSize drop their largest levels (ComputeDdsMipSkip); every level kept is
/// copied row by row at the texture's own pitch. kDeviceFail for an image that is refused (the
/// reason goes to `refusal` when given) or a texture whose levels do not match the image; the
/// factory's result when the texture cannot be made.
[[nodiscard]] DeviceResult LoadDdsTexture(GraphicsResourceFactory& factory, const DataBounds& image, uint32_t maxTextureSize,
                            DeviceTexture*& texture, EDdsResult* refusal = nullptr);

/// Makes the texture of a DDS image: a cube texture at the image's own size when the image is a
/// cube map, else as LoadDdsTexture.
[[nodiscard]] DeviceResult CreateTextureFromDds(GraphicsResourceFactory& factory, const DataBounds& image, uint32_t maxTextureSize,
                                  DeviceTexture*& texture, EDdsResult* refusal = nullptr);
