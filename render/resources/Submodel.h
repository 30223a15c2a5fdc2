#pragma once

#include "render/resources/ModelFormat.h"
#include "render/core/RenderHandleTables.h"

#include <cstdint>

/// A submodel of a loaded model: what the handle tables read (box and user byte) and what draw
/// submission reads (its type, vertex buffer slot, lighting kind, vertex scale and the flag masks of
/// its seven draw lists).
/// The draw list entries themselves are the model data's.
struct ModelSubmodel : public RenderSubmodel
{
    uint8_t m_type = 0;                 ///< as stored; the material scan may make it 12
    uint16_t m_vertexBufferSlot = 0;
    uint32_t m_lightingKind = 0;        ///< as stored
    float m_vertexScale[4] = {};        ///< as stored; x, y and z 0 when the data carry none
    uint32_t m_listMasks[ModelFormat::kDrawListCount] = {};
    bool m_built = false;               ///< its groups' draw data are made
};
