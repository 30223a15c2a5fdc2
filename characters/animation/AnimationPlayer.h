#pragma once

#include "characters/animation/AnimInstance.h"
#include "characters/animation/ClipRef.h"
#include "characters/animation/NameKey.h"

#include <cstdint>

class Skeleton;

/// The handle of one playing clip: entry 0 is the instance itself, entries 1-4 its blend entries.
/// A plain value; it is valid only until the player removes the instance.
class AnimHandle
{
public:
    enum EState : uint8_t
    {
        EState_NotStarted = 0,
        EState_Started = 1,
        EState_Released = 2,
    };

    AnimHandle() = default;
    AnimHandle(AnimInstance* instance, uint8_t state) : m_instance(instance), m_state(state) {}

    AnimInstance* GetInstance() const { return m_instance; }
    uint8_t GetState() const { return m_state; }
    bool IsNull() const { return m_instance == nullptr; }
    bool IsValid() const { return m_instance != nullptr; }
    bool NotStarted() const { return m_state == EState_NotStarted; }
    /// Forgets the instance without releasing it.
    void Clear() { m_instance = nullptr; }

    float GetPhase(uint32_t entry = 0) const;
    void SetPhase(float phase, uint32_t entry = 0, bool jump = false);
    /// Pause, SetPhase without a jump, Resume.
    void RestartAt(float phase);
    float GetWeight(uint32_t entry = 0) const;
    void SetEntryWeight(float weight, uint32_t entry, bool jump = false);
    /// Appends a blend entry (while fewer than 4); answers the old count + 1 in every case.
    uint32_t AddBlendEntry(const ClipRef& clip);
    ClipRef GetClip(uint32_t entry = 0) const;
    /// Entry i's weight becomes w[i] / (w[0] + ... + w[i]); with `matchDuration` the speed makes the
    /// entries' cycles last as long as the instance's (zero-length clips are left out).
    void SetBlendWeights(const float* weights, uint32_t count, bool matchDuration, bool jump = false);

    float GetSpeed() const;
    void SetSpeed(float rate);
    void Pause();
    void Resume();
    bool IsPaused() const;
    bool IsRunning() const { return IsValid() && !IsPaused(); }
    bool IsForward() const;
    void SetDirectionBackward();
    void SetDirectionForward();
    void SetFadeIn(float time);
    /// Fade-out time max(t, 1/30 s), then the fade-out starts.
    void FadeOut(float time);
    bool HasFinished() const;
    bool IsPlaying() const { return IsValid() && !HasFinished(); }

private:
    friend class AnimationPlayer;
    BlendEntry* Entry(uint32_t entry) const;

    AnimInstance* m_instance = nullptr;
    uint8_t m_state = EState_NotStarted;
};

/// The clip player of one skeleton (object type 15, in pool 3): four layers of instance chains,
/// oldest to newest, advanced once per character step and mixed into a pose by EvaluatePose.
class AnimationPlayer
{
public:
    static constexpr int kLayers = 4;
    static constexpr int kAnyLayer = -1;
    static constexpr int kAnyLayerAlternative = 0xFFFE;
    static constexpr float kStepTime = 1.0f / 30.0f;

    AnimationPlayer() = default;
    /// Deletes every instance.
    virtual ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    /// The skeleton of that index from the skeleton bank.
    void SetSkeleton(uint32_t index);
    void SetSkeleton(const Skeleton* skeleton) { m_skeleton = skeleton; }
    const Skeleton* GetSkeleton() const { return m_skeleton; }

    /// Starts the clip on the layer (kAnyLayer: the first empty one). A negative fade keeps the
    /// clip's default. A missing clip gives {null, 0}; no free instance or no free layer {null, 1}.
    AnimHandle Play(const ClipRef& clip, int layer, float fadeIn, float fadeOut);
    AnimHandle PlayClip(const ClipRef& clip, int layer, float fadeIn) { return Play(clip, layer, fadeIn, 0.0f); }
    AnimHandle PlayByKey(NameKey key, int layer, float fadeIn);
    /// Plays the clip to its end with its default fades, at the speed and from the phase given.
    void PlayOnce(const ClipRef& clip, int layer, float speed, float startPhase);
    void PlayOnceByKey(NameKey key, int layer, float speed, float startPhase);
    void Release(AnimHandle& handle);
    void FadeOutAndRelease(AnimHandle& handle, float time);

    void SetLayerWeight(int layer, float weight);
    float GetLayerWeight(int layer) const;
    float GetPreviousLayerWeight(int layer) const;

    /// One character step: advances every chain, removes the ended and covered instances and
    /// collects the events crossed.
    void Update();
    uint32_t GetEventMask() const { return m_eventMask; }
    uint32_t GetBoneCount() const;
    /// Deletes every instance, forgets the skeleton and the start.
    void Reset();

    AnimInstance* GetChain(int layer) const { return layer >= 0 && layer < kLayers ? m_chains[layer] : nullptr; }
    /// Instances in the layer's chain.
    uint32_t CountInstances(int layer) const;

private:
    void UpdateChain(int layer);
    void RemoveFromChain(int layer, AnimInstance* instance, AnimInstance* previous);
    void DeleteChains();

    AnimInstance* m_chains[kLayers] = {};
    float m_layerWeights[kLayers] = {};
    float m_previousLayerWeights[kLayers] = {};
    uint32_t m_eventMask = 0;
    float m_stepTime = 0.0f;
    const Skeleton* m_skeleton = nullptr;
    bool m_started = false;
};
