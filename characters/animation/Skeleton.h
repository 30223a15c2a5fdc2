#pragma once

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/NameKey.h"
#include "core/maths/FixedVector.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Quaternion.h"

#include <cstdint>

/// One locator record of a skeleton block: a named place on a bone (object type 13).
class LocatorRef
{
public:
    LocatorRef() = default;
    explicit LocatorRef(const uint8_t* record) : m_record(record) {}

    NameKey GetKey() const;
    uint32_t GetBone() const;
    /// The locator in model space in the bind pose.
    Matrix44 GetMatrix() const;

private:
    const uint8_t* m_record = nullptr;
};

/// The locators of a skeleton (object type 12).
class LocatorTable
{
public:
    static constexpr uint32_t kMaxLocators = 32;

    /// One reference per 80-byte record, up to kMaxLocators.
    void Load(uint32_t count, const uint8_t* records);
    /// The locator whose key equals the key, or null.
    const LocatorRef* FindByKey(NameKey key) const;
    uint32_t Count() const { return m_locators.Count(); }
    const LocatorRef& At(uint32_t i) const { return m_locators[i]; }

private:
    FixedVector<LocatorRef, kMaxLocators> m_locators;
};

/// One skeleton block (object type 10), read in place: its bone records and parents stay as
/// streamed; the bones' name keys and inverse world bind matrices live beside them.
class Skeleton
{
public:
    /// Why a block is refused.
    enum EFault
    {
        EFault_None,
        EFault_Truncated,
        EFault_TooManyBones,
        EFault_BadParent,
        EFault_UnterminatedName,
        EFault_BadLocator,
        EFault_NotFinite,
    };
    static const char* FaultText(EFault fault);

    /// Checks and loads the block at `data` of at most `available` bytes.
    EFault Load(const uint8_t* data, uint32_t available);
    /// Bytes of the block.
    uint32_t Size() const;

    uint32_t GetBoneCount() const { return m_boneCount; }
    const char* GetBoneName(uint32_t bone) const;
    NameKey GetBoneKey(uint32_t bone) const { return m_boneKeys[bone]; }
    int32_t GetParent(uint32_t bone) const;
    Matrix44 GetLocalBind(uint32_t bone) const;
    const Matrix44& GetWorldBind(uint32_t bone) const { return m_worldBind[bone]; }
    const Matrix44& GetInverseBind(uint32_t bone) const { return m_inverseBind[bone]; }
    /// The local bind matrix as a rotation and a position (w 1).
    const Quaternion& GetBindRotation(uint32_t bone) const { return m_bindRotation[bone]; }
    const Vector4& GetBindPosition(uint32_t bone) const { return m_bindPosition[bone]; }
    /// The bone whose name has the key, or -1.
    int32_t FindBone(NameKey key) const;
    const LocatorTable& GetLocators() const { return m_locators; }

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_boneCount = 0;
    uint32_t m_locatorCount = 0;
    NameKey m_boneKeys[AnimationFormat::kMaxBones] = {};
    Matrix44 m_worldBind[AnimationFormat::kMaxBones];
    Matrix44 m_inverseBind[AnimationFormat::kMaxBones];
    Quaternion m_bindRotation[AnimationFormat::kMaxBones];
    Vector4 m_bindPosition[AnimationFormat::kMaxBones];
    LocatorTable m_locators;
};
