// Fuzz target: 4 bytes as a packed rotation key. Every input decodes to a finite unit quaternion
// with w ≥ 0.
#include "characters/animation/PackedAnimationKeys.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t packed = 0;
    std::memcpy(&packed, data, 4);
    const Quaternion q = PackedQuaternion::Decode(packed);
    Check(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    Check(q.w >= 0.0f);
    Check(std::fabs(std::sqrt(q.Dot4(q)) - 1.0f) < 0.002f);
    return 0;
}
