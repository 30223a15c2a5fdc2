#pragma once

#include <cstdint>

/// A definition's view of its model's vehicle sound parameters (object type 68), made from the
/// vehicle pool set: binding finds the model's parameter block, and the accessors answer where
/// its records lie.
class VehicleSoundParamView
{
public:
    /// The records the accessors answer, in their order, as offsets within the block.
    static constexpr uint32_t kRecordOffsets[] = {180, 188, 292, 220, 224, 228, 232, 236, 240, 244, 248,
                                                  252, 256, 260, 4,   92,  284, 264, 276, 268, 272};
    static constexpr int kRecordCount = int(sizeof(kRecordOffsets) / sizeof(kRecordOffsets[0]));

    /// Where the sounds keep their parameter blocks: the block of a model, or null.
    using BlockFinder = const uint8_t* (*)(uint32_t modelId);
    static void SetBlockFinder(BlockFinder finder);

    virtual ~VehicleSoundParamView() = default;
    /// Binds the view to a model; false when the model has no sound parameters.
    virtual bool Bind(uint32_t modelId);
    uint32_t GetModelId() const { return m_modelId; }
    const uint8_t* GetBlock() const { return m_block; }
    /// Record `index` of the accessor order, or null.
    const uint8_t* GetRecord(int index) const;
    uint32_t GetTyreTypeMask() const;

private:
    uint32_t m_modelId = 0;
    const uint8_t* m_block = nullptr;
};
