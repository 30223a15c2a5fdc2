#pragma once

#include "render/resources/ModelFormat.h"
#include "tools/content/ModelBlockWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

/// A model of one submodel with a strip group in draw list 0 (flags 0x03) and another in draw list 2
/// (0x20), both drawing with the container's own material list 0.
inline ModelBlockSpec TwoListModelSpec(uint32_t containerId)
{
    constexpr uint32_t kOwnList0 = 0xFFFD0000u;
    constexpr uint32_t kStride = 60;   ///< bytes a vertex
    ModelBlockSpec spec;
    spec.m_containerId = containerId;
    spec.m_vertexBuffers.resize(1);
    spec.m_vertexBuffers[0].m_vertices.assign(size_t(kStride) * 6, 0x3F);
    spec.m_indices = {1, 2, 3, 4, 5};
    spec.m_groups.push_back({0, 5, kOwnList0});
    spec.m_groups.push_back({0, 3, kOwnList0});
    ModelSubmodelSpec submodel;
    submodel.m_drawLists[0].push_back({0, 1, 0});
    submodel.m_listMasks[0] = 3;
    submodel.m_drawLists[2].push_back({1, 1, 0});
    submodel.m_listMasks[2] = 0x20;
    spec.m_submodels.push_back(submodel);
    spec.m_textureSet = true;
    spec.m_textures.push_back(ModelBlockWriter::MakeDxt1Texture(8, 8, 0x07E0));
    ModelMaterialSpec material;
    material.m_textures = {0};
    spec.m_materials.push_back(material);
    spec.m_lists.push_back({0, 1, ModelFormat::kListFlagNotCube, 0.0f});
    return spec;
}

/// The block of TwoListModelSpec.
inline std::vector<uint8_t> WriteModelBlock(const ModelBlockSpec& spec)
{
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_TRUE(ModelBlockWriter::Write(spec, block, error)) << error;
    return block;
}

/// The block of TwoListModelSpec(containerId).
inline std::vector<uint8_t> TwoListModel(uint32_t containerId)
{
    return WriteModelBlock(TwoListModelSpec(containerId));
}
