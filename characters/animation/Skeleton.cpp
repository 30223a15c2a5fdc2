/*
 * Validates a streamed skeleton block and derives from it what posing needs: bone name keys, bind
 * rotations and positions, and world and inverse bind matrices. Load checks the sizes, then the
 * records, and only then builds the derived arrays from parent to child, setting the data pointer
 * and counts last. Names, parents, local matrices and locators are still read from the caller's
 * bytes afterwards, so those bytes must outlive the skeleton's use.
 */
#include "characters/animation/Skeleton.h"

#include "core/maths/FiniteChecks.h"

#include <cmath>
#include <cstring>

using namespace AnimationFormat;

namespace
{
bool IsFiniteMatrix(const Matrix44& m)
{
    for (const Vector4& row : m.m_rows)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z) || !std::isfinite(row.w))
            return false;
    return true;
}

/// The inverse of a rigid world matrix: the rotation transposed, the translation rotated by it and
/// negated, last column (0, 0, 0, 1).
Matrix44 RigidInverse(const Matrix44& m)
{
    // The rotation is filled first because the translation below is computed from its transposed
    // rows; the result is an inverse only for a matrix without scale or shear.
    Matrix44 inverse = Matrix44::Identity();
    inverse.TransposeRotation(m);
    const Vector4& t = m.m_rows[3];
    inverse.m_rows[3] =
        Vector4(-(t.x * inverse.m_rows[0].x + t.y * inverse.m_rows[1].x + t.z * inverse.m_rows[2].x),
                -(t.x * inverse.m_rows[0].y + t.y * inverse.m_rows[1].y + t.z * inverse.m_rows[2].y),
                -(t.x * inverse.m_rows[0].z + t.y * inverse.m_rows[1].z + t.z * inverse.m_rows[2].z), 1.0f);
    return inverse;
}
} // namespace

NameKey LocatorRef::GetKey() const
{
    return Read<uint32_t>(m_record);
}

uint32_t LocatorRef::GetBone() const
{
    return Read<uint32_t>(m_record + 4);
}

Matrix44 LocatorRef::GetMatrix() const
{
    return ReadMatrix(m_record + kLocatorMatrixOffset);
}

void LocatorTable::Load(uint32_t count, const uint8_t* records)
{
    // Emptying first lets Skeleton::Load clear the table with a count of 0 and a null pointer,
    // which is then not read.
    m_locators = {};
    for (uint32_t i = 0; i < count && !m_locators.IsFull(); ++i)
        m_locators.PushBack(LocatorRef(records + kLocatorRecordSize * i));
}

// Linear search in which the first of two equal keys wins; the result points into the table and is
// valid until the next Load.
const LocatorRef* LocatorTable::FindByKey(NameKey key) const
{
    for (const LocatorRef& locator : m_locators)
        if (locator.GetKey() == key)
            return &locator;
    return nullptr;
}

const char* Skeleton::FaultText(EFault fault)
{
    switch (fault)
    {
    case EFault_None:
        return "none";
    case EFault_Truncated:
        return "a skeleton runs past the entry";
    case EFault_TooManyBones:
        return "a skeleton has more than 22 bones";
    case EFault_BadParent:
        return "a bone's parent is not an earlier bone";
    case EFault_UnterminatedName:
        return "a bone name has no terminating zero";
    case EFault_BadLocator:
        return "a locator names a bone the skeleton does not have";
    case EFault_NotFinite:
        return "a matrix is not finite";
    }
    return "unknown";
}

Skeleton::EFault Skeleton::Load(const uint8_t* data, uint32_t available)
{
    // The counts and table are emptied before any check, so a refused block leaves Size at 0 and
    // lookups finding nothing, even if an earlier Load succeeded.
    m_data = nullptr;
    m_boneCount = 0;
    m_locatorCount = 0;
    m_locators.Load(0, nullptr);
    if (available < kSkeletonHeaderSize)
        return EFault_Truncated;
    const uint32_t bones = Read<uint32_t>(data + kBoneCountOffset);
    // The bone limit is tested before the count enters any size product, which keeps the 32-bit
    // sum below small.
    if (bones > kMaxBones)
        return EFault_TooManyBones;
    if (bones == 0)
        return EFault_Truncated;
    const uint32_t locatorsAt = kSkeletonHeaderSize + kBoneRecordSize * bones + 4 * Pad4(bones);
    if (uint64_t(locatorsAt) + kLocatorHeaderSize > available)
        return EFault_Truncated;
    const uint32_t locators = Read<uint32_t>(data + locatorsAt);
    if (locators > LocatorTable::kMaxLocators || SkeletonBlockSize(bones, locators) > available)
        return EFault_Truncated;

    const uint8_t* const records = data + kSkeletonHeaderSize;
    const uint8_t* const parents = records + kBoneRecordSize * bones;
    for (uint32_t i = 0; i < bones; ++i)
    {
        const uint8_t* const record = records + kBoneRecordSize * i;
        if (std::memchr(record, 0, kBoneNameSize) == nullptr)
            return EFault_UnterminatedName;
        if (i > 0)
        {
            // Parents must come before their children because the second pass multiplies by a
            // parent's world matrix that has to be ready; bone 2 may name 0 or 1, and the root's
            // own entry is not read.
            const int32_t parent = Read<int32_t>(parents + 4 * i);
            if (parent < 0 || uint32_t(parent) >= i)
                return EFault_BadParent;
        }
        // The stored inverse is checked for the root alone, since the other bones get theirs
        // computed from the world matrices.
        if (!IsFiniteMatrix(ReadMatrix(record + kBoneLocalOffset)) ||
            (i == 0 && !IsFiniteMatrix(ReadMatrix(record + kBoneInverseOffset))))
            return EFault_NotFinite;
    }
    const uint8_t* const locatorRecords = data + locatorsAt + kLocatorHeaderSize;
    for (uint32_t i = 0; i < locators; ++i)
    {
        const uint8_t* const record = locatorRecords + kLocatorRecordSize * i;
        if (Read<uint32_t>(record + 4) >= bones)
            return EFault_BadLocator;
        if (!IsFiniteMatrix(ReadMatrix(record + kLocatorMatrixOffset)))
            return EFault_NotFinite;
    }

    for (uint32_t i = 0; i < bones; ++i)
    {
        const uint8_t* const record = records + kBoneRecordSize * i;
        m_boneKeys[i] = ComputeNameKey(reinterpret_cast<const char*>(record));
        const Matrix44 local = ReadMatrix(record + kBoneLocalOffset);
        m_bindRotation[i] = Quaternion::FromMatrix(local).SetNormalised();
        m_bindPosition[i] = Vector4(local.m_rows[3].x, local.m_rows[3].y, local.m_rows[3].z, 1.0f);
        if (i == 0)
        {
            m_worldBind[0] = local;
            m_inverseBind[0] = ReadMatrix(record + kBoneInverseOffset);
            continue;
        }
        // The local matrix stands on the left of the parent's world matrix, as rows hold the axes
        // and the translation.
        m_worldBind[i] = Matrix44::Multiply(local, m_worldBind[Read<int32_t>(parents + 4 * i)]);
        m_inverseBind[i] = RigidInverse(m_worldBind[i]);
        // Finite local matrices can still overflow when multiplied down a chain, so the products
        // are checked again.
        if (!IsFiniteMatrix(m_worldBind[i]) || !IsFiniteMatrix(m_inverseBind[i]))
            return EFault_NotFinite;
    }
    m_data = data;
    m_boneCount = bones;
    m_locatorCount = locators;
    m_locators.Load(locators, locatorRecords);
    return EFault_None;
}

uint32_t Skeleton::Size() const
{
    return m_data != nullptr ? SkeletonBlockSize(m_boneCount, m_locatorCount) : 0;
}

const char* Skeleton::GetBoneName(uint32_t bone) const
{
    return bone < m_boneCount ? reinterpret_cast<const char*>(m_data + kSkeletonHeaderSize + kBoneRecordSize * bone)
                              : "";
}

int32_t Skeleton::GetParent(uint32_t bone) const
{
    // The root and a bone out of range both give -1, so a walk up the parents ends there.
    if (bone == 0 || bone >= m_boneCount)
        return -1;
    return Read<int32_t>(m_data + kSkeletonHeaderSize + kBoneRecordSize * m_boneCount + 4 * bone);
}

Matrix44 Skeleton::GetLocalBind(uint32_t bone) const
{
    if (bone >= m_boneCount)
        return Matrix44::Identity();
    return ReadMatrix(m_data + kSkeletonHeaderSize + kBoneRecordSize * bone + kBoneLocalOffset);
}

int32_t Skeleton::FindBone(NameKey key) const
{
    for (uint32_t i = 0; i < m_boneCount; ++i)
        if (m_boneKeys[i] == key)
            return int32_t(i);
    return -1;
}
