#pragma once

#include "core/files/ChunkResource.h"
#include "effects/particles/ParticleEffectFile.h"
#include "effects/particles/ParticleEffectInstance.h"
#include "effects/particles/ParticleList.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class ParticlePool;
class ParticleRenderResource;

/// The particle effect library of a level (service 123): the definitions of "sfx\particleeffects.ppx"
/// ("PTDT" entry) and the instances started from them on the particle pool (service 126). Effects
/// start by id at a world matrix and are moved, stopped and killed through their handles; they
/// update at 60 Hz (every second world step) and draw culled, with a distance fade. When the pool
/// runs short a new effect takes the place of the farthest looping one.
class ParticleEffectFileLibrary final : public ParticleEffectLibrary, public ChunkResource
{
public:
    static constexpr uint32_t kTag = 0x54445450; // "PTDT"
    /// Drawn within this range of the camera (metres); fading emitters fade between the two.
    static constexpr float kCullRange = 100.0f;
    static constexpr float kFadeStart = 55.0f;
    static constexpr float kFadeEnd = 75.0f;
    /// A prewarmed effect runs at most this many 60 Hz frames (20 s) when it starts.
    static constexpr int32_t kMostPrewarmFrames = 1200;

    ParticleEffectFileLibrary();
    ~ParticleEffectFileLibrary() override;

    // ---- The library ------------------------------------------------------------------------
    ParticleEffectHandle StartLoopingEffect(uint32_t effectId, const Matrix44& at) override;
    ParticleEffectHandle StartOneShotEffect(uint32_t effectId, const Matrix44& at) override;
    bool SetEffectTransform(const ParticleEffectHandle& handle, const Matrix44& at) override;
    bool StopEffect(ParticleEffectHandle& handle) override;
    void KillEffect(ParticleEffectHandle& handle) override;
    const ParticleEffectDefinition* FindEffect(uint32_t effectId) const override;
    /// Makes the particle pool (service 126) and resets it over a resource of the renderer.
    void CreateParticlePool() override;
    /// The same over a given resource.
    void CreateParticlePool(ParticleRenderResource* resource);
    ChunkResource* GetChunkReceiver() override { return this; }
    void Update() override;
    void Draw(const Matrix44& camera, RenderView& view) override;

    const ParticleList<ParticleEffectInstance>& GetLiveInstances() const { return m_live; }
    uint32_t GetDefinitionCount() const { return m_file.GetCount(); }
    const ParticleEffectDefinition& GetDefinition(uint32_t index) const { return m_file.Get(index); }
    /// The drawn time of an instance of this age: halfway steps since the last update and the
    /// world step's fraction, so that drawing interpolates between two updates.
    float GetDrawTime(int32_t age, float fraction) const;
    /// The fade of an instance at this distance from the camera.
    static float DistanceFade(float distance);

    /// Loads the definitions of a "PTDT" entry's bytes (a copy is kept); refusals are reported as
    /// lines about the entry.
    void LoadDefinitions(const uint8_t* data, uint32_t size, uint32_t entryIndex = 0);

    // ---- The chunk interface -----------------------------------------------------------------
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;

private:
    ParticleEffectHandle StartEffect(uint32_t effectId, const Matrix44& at, bool looping);
    ParticleEffectHandle CreateInstance(const ParticleEffectDefinition& definition, const Matrix44& at);
    bool MakeRoomFor(const ParticleEffectDefinition& definition, const Matrix44& at);
    bool HasRoomFor(const ParticleEffectDefinition& definition) const;
    void UpdateInstance(ParticleEffectInstance& instance);
    void KillInstance(ParticleEffectInstance& instance);
    void KillAll();
    bool IsLive(const ParticleEffectHandle& handle) const;

    ParticleEffectFile m_file;
    ParticleList<ParticleEffectInstance> m_live;
    ParticlePool* m_pool = nullptr;
    bool m_updated = false;
    uint32_t m_updateCounter = 0;
    /// World steps since the last 60 Hz update: 0 or 1.
    uint32_t m_stepsSinceUpdate = 0;
};
