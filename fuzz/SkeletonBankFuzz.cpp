// Fuzz target: bytes as a "UPCB" skeleton entry attached to the skeleton bank. An entry is taken
// whole or refused: every skeleton kept has 1-22 bones, parents below their children, finite binds
// and locators on its own bones.
#include "characters/animation/SkeletonBank.h"
#include "core/files/DataFileReport.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <vector>

namespace
{
void Quiet(const char*)
{
}

bool Finite(const Matrix44& m)
{
    for (const Vector4& row : m.m_rows)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SetDataReportHook(&Quiet);
    const std::vector<uint8_t> bytes(data, data + size);
    SkeletonBank bank;
    const bool accepted = bank.AttachData(bytes.data(), uint32_t(bytes.size()));
    Check(accepted == (SkeletonBank::CheckEntry(bytes.data(), uint32_t(bytes.size())) == nullptr));
    Check(accepted || bank.GetSkeleton(0) == nullptr);
    for (uint32_t i = 0; i < bank.GetSkeletonCount(); ++i)
    {
        const Skeleton& skeleton = *bank.GetSkeleton(i);
        Check(skeleton.GetBoneCount() >= 1 && skeleton.GetBoneCount() <= 22);
        for (uint32_t bone = 1; bone < skeleton.GetBoneCount(); ++bone)
            Check(skeleton.GetParent(bone) >= 0 && uint32_t(skeleton.GetParent(bone)) < bone);
        for (uint32_t bone = 0; bone < skeleton.GetBoneCount(); ++bone)
            Check(Finite(skeleton.GetWorldBind(bone)) && Finite(skeleton.GetInverseBind(bone)));
        for (uint32_t l = 0; l < skeleton.GetLocators().Count(); ++l)
            Check(skeleton.GetLocators().At(l).GetBone() < skeleton.GetBoneCount());
    }
    Check(bank.GetSkeleton(1000) == bank.GetSkeleton(0));
    bank.DetachChunk();
    return 0;
}
