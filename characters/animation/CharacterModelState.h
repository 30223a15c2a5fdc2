#pragma once

#include "characters/animation/AnimationFormat.h"
#include "characters/animation/NameKey.h"
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class AnimationPlayer;
class RenderView;

/// What a character's drawing hands its model state.
struct CharacterModelDrawArgs
{
    const Matrix44* m_matrix = nullptr;
    /// The level of detail: 48 and 40 live, 4 the cached pose, 32 the second pass only, 0 nothing.
    int32_t m_flags = 0;
    /// The random phase of the character (0-59).
    int32_t m_modelValue = 0;
    /// The fade factor (1 fully shown).
    float m_fade = 1.0f;
    /// The drawing fraction between the last two character steps.
    float m_fraction = 1.0f;
    /// -1 live; 0-6 a cached pose.
    int32_t m_cachedSlot = -1;
    bool m_drawWeapon = false;
    int32_t m_weaponModel = 11;
    NameKey m_weaponLocator = 0;
    bool m_blobShadow = false;
    const Matrix44* m_overrideMatrix = nullptr;
};

/// What the drawing gives back: the head's (bone 20) world matrix and a second matrix.
struct CharacterModelDrawResult
{
    Matrix44 m_bone20 = Matrix44::Identity();
    Matrix44 m_second = Matrix44::Identity();
};

/// The per-draw cache of skinning matrices of the seven cached poses, shared by every character
/// of one drawing pass.
struct CharacterPoseDrawCache
{
    static constexpr int32_t kSlots = 7;
    Matrix44 m_skin[kSlots][AnimationFormat::kMaxBones];
    bool m_filled[kSlots] = {};

    /// The cache of the pass being drawn, or null between passes.
    static CharacterPoseDrawCache* GetCurrent();
    static void SetCurrent(CharacterPoseDrawCache* cache);
};

/// A character's drawing state: evaluates its animation player into bone matrices, skins them,
/// scales them by the character's size and submits its skinned model; distant characters draw one
/// of seven cached poses, cross-faded over half a second when they switch.
class CharacterModelState
{
public:
    static constexpr uint32_t kModelIdBase = 3072;
    static constexpr int32_t kCachedSlots = CharacterPoseDrawCache::kSlots;
    static constexpr float kCrossFadeSeconds = 0.5f;
    static constexpr int32_t kBoneCount = AnimationFormat::kMaxBones;

    /// Keeps the player, takes the type (the resident fallback when it is not resident), clears
    /// the times and picks the size.
    void Initialise(int32_t type, AnimationPlayer* player);
    /// Forgets the player and the type.
    void Clear();

    /// Draws the character; answers true when a request was submitted.
    bool Draw(RenderView& view, const CharacterModelDrawArgs& args, CharacterModelDrawResult* result);
    /// Stores a fire request for the next draw.
    void RequestFireEffects(const Matrix44& matrix, const Vector4& point, NameKey locator, int32_t weaponClass,
                            float flash);
    /// The world bind matrix of a bone (identity without a skeleton or beyond its bones).
    Matrix44 BoneBindMatrix(uint32_t bone) const;

    int32_t GetCharacterType() const { return m_characterType; }
    void SetCharacterType(int32_t type) { m_characterType = type; }
    float GetSizeFactor() const { return m_sizeFactor; }
    void SetSizeFactor(float size) { m_sizeFactor = size; }
    bool HasSpecialPoints() const { return m_specialPoints; }
    float GetHeadHeight() const { return m_bonePositions[0].y; }
    const Vector4& GetMuzzlePoint() const { return m_muzzlePoint; }
    /// Where the held weapon was last drawn; false when it was not.
    bool GetLastWeaponMatrix(Matrix44& out) const
    {
        out = m_weaponMatrix;
        return m_weaponDrawn;
    }
    /// The model id of a weapon model number through the level's look-up table; 0 when none.
    static uint32_t WeaponModelId(int32_t weaponModel);
    /// The skinning matrices of the last draw (the shared cache's when it drew a cached pose from it).
    const Matrix44* GetLastSkin() const { return m_lastSkin; }
    double GetLastLiveTime() const { return m_lastLiveTime; }
    double GetLastCachedTime() const { return m_lastCachedTime; }
    AnimationPlayer* GetPlayer() const { return m_player; }
    /// The requests the view took: how many, and the last one's model handle and bone count.
    uint32_t GetSubmissionCount() const { return m_submissions; }
    uint32_t GetLastSubmittedHandle() const { return m_lastHandle; }
    uint32_t GetLastSubmittedBones() const { return m_lastBones; }

    /// The seven cached poses are built again (the era changed or their clips arrived).
    static void InvalidateCachedPoses();
    /// The cached pose's local bone matrices and the phase it was built at (-1 never).
    static const Matrix44* GetCachedPose(int32_t slot);
    static float GetCachedPhase(int32_t slot);

private:
    /// Seconds of the game clock.
    static double Now();
    bool DrawCachedPose(RenderView& view, const CharacterModelDrawArgs& args, CharacterModelDrawResult* result,
                        bool crossFade);
    bool Submit(RenderView& view, const CharacterModelDrawArgs& args, const Matrix44* skin);
    /// The held weapon at its locator: locator × the locator bone's skinning × the character.
    void DrawWeapon(RenderView& view, const CharacterModelDrawArgs& args, const Matrix44* skin);
    /// The live pose into local matrices (false without a player or skeleton).
    bool EvaluateLive(float fraction, Matrix44 (&local)[kBoneCount]) const;
    /// Hierarchy and skinning of local matrices into m_skin; keeps the bone positions. An override
    /// turns the head (bone 20) in the model's space, where the pose put it, and what hangs on it.
    void Skin(const Matrix44 (&local)[kBoneCount], Matrix44 (&skin)[kBoneCount],
              const Matrix44* headOverride = nullptr);
    void OutputBindBones(CharacterModelDrawResult* result) const;

    Vector4 m_muzzlePoint{0.0f, 1.7f, 0.35f, 1.0f};
    /// Model-space positions of bones 7, 14 and 8 from the last pose.
    Vector4 m_bonePositions[3] = {{0.0f, 1.7f, 0.35f, 1.0f}, {0.0f, 1.7f, 0.35f, 1.0f}, {0.0f, 1.7f, 0.35f, 1.0f}};
    Matrix44 m_fireMatrix = Matrix44::Identity();
    Vector4 m_firePoint{0.0f, 0.0f, 0.0f, 1.0f};
    NameKey m_fireLocator = 0;
    int32_t m_fireClass = 0;
    float m_fireFlash = 0.0f;
    bool m_fireRequested = false;
    bool m_weaponDrawn = false;
    Matrix44 m_weaponMatrix = Matrix44::Identity();
    bool m_poseFilled = false;
    bool m_specialPoints = false;
    double m_lastLiveTime = -1.0;
    double m_lastCachedTime = -1.0;
    float m_sizeFactor = 1.0f;
    int32_t m_characterType = 0;
    AnimationPlayer* m_player = nullptr;
    bool m_secondPassModel = false;
    Matrix44 m_skin[kBoneCount];
    /// The skinning matrices carried to the world, as the request hands them to the renderer.
    Matrix44 m_boneToWorld[kBoneCount];
    const Matrix44* m_lastSkin = nullptr;
    uint32_t m_submissions = 0;
    uint32_t m_lastHandle = 0;
    uint32_t m_lastBones = 0;
};
