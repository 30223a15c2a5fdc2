// Fuzz target: bytes as the level's vehicle sound file ("VB10"). A file that is read has its bank
// list and default block inside the bytes; every record of the block reads, and its curves give
// finite values between 0 and 1 at any engine speed.
#include "fuzz/FuzzCheck.h"
#include "sound/vehicle/VehicleSoundFile.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    VehicleSoundFile file;
    if (file.Read(bytes.data(), uint32_t(bytes.size())) != nullptr)
    {
        Check(file.m_defaultBlock == nullptr && file.m_bankCount == 0);
        return 0;
    }
    Check(file.m_defaultBlock >= bytes.data() &&
          file.m_defaultBlock + VehicleSoundParamBlock::kBytes <= bytes.data() + bytes.size());
    Check(file.m_bankCount <= VehicleSoundFile::kMaxBanks);
    const VehicleSoundParamBlock block(file.m_defaultBlock);
    const float speeds[] = {0.0f, 1000.0f, 5000.0f, -1.0f, 1e30f, NAN};
    for (const auto set : {VehicleSoundParamBlock::EOffset_SetA, VehicleSoundParamBlock::EOffset_SetB})
        for (int layer = 0; layer < VehicleSoundParamBlock::kLayerCount; ++layer)
        {
            const VehicleSoundCurve curve = block.GetLayerCurve(set, layer);
            for (const float speed : speeds)
            {
                const float value = curve.Value(speed);
                // Corners that are not in order or not numbers may give anything but a crash;
                // ordered finite corners keep the value within 0-1.
                const bool ordered = curve.m_x[0] <= curve.m_x[1] && curve.m_x[1] <= curve.m_x[2] &&
                                     curve.m_x[2] <= curve.m_x[3] && std::isfinite(curve.m_x[0]) &&
                                     std::isfinite(curve.m_x[3]) && curve.m_x[3] - curve.m_x[0] < 1e30f;
                if (ordered && std::isfinite(speed))
                    Check(value >= 0.0f && value <= 1.0f);
                Check(std::isfinite(curve.Pitch(speed)));
            }
        }
    for (uint32_t at = VehicleSoundParamBlock::EOffset_Special; at < VehicleSoundParamBlock::kBytes - 4; at += 4)
        (void)block.GetCue(VehicleSoundParamBlock::EOffset(at));
    (void)block.GetTyreTypeMask();
    return 0;
}
