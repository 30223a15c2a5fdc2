#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"

#include <cstdint>

/// A tyre sound chosen by surface: sound 255 is none.
struct SurfaceSoundChoice
{
    static constexpr uint8_t kNoSound = 255;

    uint8_t m_sound = kNoSound;
    int32_t m_priority = 0;
    float m_pitch = 0.0f;
    float m_volume = 0.0f;

    bool HasSound() const { return m_sound != kNoSound; }
};

/// The tyre-skid (A) and rolling (B) tables of the game data (service 101), chosen by the ground
/// surface under a wheel. Each table plays from one bank, its first entry's.
class SurfaceSoundTables final
{
public:
    static constexpr uint32_t kEntryBytes = 32;
    /// Header words of the game data.
    static constexpr uint32_t kTableACount = 20;
    static constexpr uint32_t kTableAOffset = 24;
    static constexpr uint32_t kTableBCount = 28;
    static constexpr uint32_t kTableBOffset = 32;

    /// Takes both tables; a table lying past the image's end is left empty.
    void Attach(const GameSoundData& data);
    void Reset();
    void Clear() { Reset(); }

    int32_t TableABank() const;
    int32_t TableBBank() const;
    uint32_t GetTableACount() const { return m_countA; }
    uint32_t GetTableBCount() const { return m_countB; }

    /// The first skid entry of the surface whose tyre types share a bit with `tyreTypes`.
    SurfaceSoundChoice LookupSkid(uint32_t tyreTypes, int32_t surface, bool alternative) const;
    /// The first rolling entry of the surface.
    SurfaceSoundChoice LookupRoll(int32_t surface, bool alternative) const;

private:
    SurfaceSoundChoice Lookup(const uint8_t* table, uint32_t count, bool testTyres, uint32_t tyreTypes,
                              int32_t surface, bool alternative) const;
    static int32_t FirstBank(const uint8_t* table, uint32_t count);

    const uint8_t* m_tableA = nullptr;
    uint32_t m_countA = 0;
    const uint8_t* m_tableB = nullptr;
    uint32_t m_countB = 0;
};

TAMSOL_SERVICE_TYPE(EService_SurfaceSoundTables, SurfaceSoundTables);
