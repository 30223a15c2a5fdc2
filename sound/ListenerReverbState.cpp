/*
 * Keeps sixteen room reverb settings as listener property rows and sends one to the reverb device
 * when the preset or its level changes. The rows are built from the OpenAL effect presets, with
 * linear gains turned into millibels. Attach takes ownership of the device object, rebuilds the
 * rows and applies preset 0; Apply then writes the wanted level into a row before sending it. With
 * no reverb attached, Apply does nothing.
 */
#include "sound/ListenerReverbState.h"

#include "platform/audio/ListenerReverb.h"
#include "sound/SoundSystem.h"

#include <AL/efx-presets.h>

#include <cmath>
#include <utility>

namespace
{
/// A room as the OpenAL effect presets publish it (linear gains).
struct EfxRoom
{
    float m_density, m_diffusion, m_gain, m_gainHF, m_gainLF, m_decayTime, m_decayHFRatio, m_decayLFRatio;
    float m_reflectionsGain, m_reflectionsDelay, m_reflectionsPan[3];
    float m_lateReverbGain, m_lateReverbDelay, m_lateReverbPan[3];
    float m_echoTime, m_echoDepth, m_modulationTime, m_modulationDepth, m_airAbsorptionGainHF;
    float m_hfReference, m_lfReference, m_roomRolloffFactor;
    int m_decayHFLimit;
};

// A gain of 0.5 gives 2000 * log10(0.5), about -602, and a gain of 1 gives 0. Zero and below have
// no usable logarithm and become silence.
int ToMillibels(float gain)
{
    return gain <= 0.0f ? kSilentMillibels : int(std::lround(2000.0f * std::log10(gain)));
}

/// The room record of an environment, its size found from the published density.
EaxListenerProperties FromEfx(uint32_t environment, const EfxRoom& room)
{
    EaxListenerProperties row;
    row.m_environment = environment;
    // Density is taken as the size cubed over 16: a density of 0.5 gives the cube root of 8, a
    // size of 2.0. The result is rounded to two decimals.
    row.m_environmentSize = std::round(std::cbrt(room.m_density * 16.0f) * 100.0f) / 100.0f;
    row.m_environmentDiffusion = room.m_diffusion;
    row.m_room = ToMillibels(room.m_gain);
    row.m_roomHF = ToMillibels(room.m_gainHF);
    row.m_roomLF = ToMillibels(room.m_gainLF);
    row.m_decayTime = room.m_decayTime;
    row.m_decayHFRatio = room.m_decayHFRatio;
    row.m_decayLFRatio = room.m_decayLFRatio;
    row.m_reflections = ToMillibels(room.m_reflectionsGain);
    row.m_reflectionsDelay = room.m_reflectionsDelay;
    row.m_reverb = ToMillibels(room.m_lateReverbGain);
    row.m_reverbDelay = room.m_lateReverbDelay;
    for (int n = 0; n < 3; ++n)
    {
        row.m_reflectionsPan[n] = room.m_reflectionsPan[n];
        row.m_reverbPan[n] = room.m_lateReverbPan[n];
    }
    row.m_echoTime = room.m_echoTime;
    row.m_echoDepth = room.m_echoDepth;
    row.m_modulationTime = room.m_modulationTime;
    row.m_modulationDepth = room.m_modulationDepth;
    row.m_airAbsorptionHF = 2000.0f * std::log10(room.m_airAbsorptionGainHF);
    row.m_hfReference = room.m_hfReference;
    row.m_lfReference = room.m_lfReference;
    row.m_roomRolloffFactor = room.m_roomRolloffFactor;
    // The two masks differ only in bit 0x20, set when the preset limits its high-frequency decay.
    row.m_flags = room.m_decayHFLimit != 0 ? 0x3fu : 0x1fu;
    return row;
}

constexpr uint32_t kCustomRoom = 26;
constexpr float kFirstCustomSize = 1.1f;
constexpr float kLastCustomSize = 3.0f;
} // namespace

ListenerReverbState::ListenerReverbState()
{
    MakePresetRows(m_rows);
}

ListenerReverbState::~ListenerReverbState() = default;

void ListenerReverbState::MakePresetRows(EaxListenerProperties (&rows)[kPresetCount])
{
    rows[0] = FromEfx(2, EfxRoom EFX_REVERB_PRESET_ROOM);
    rows[1] = FromEfx(12, EfxRoom EFX_REVERB_PRESET_HALLWAY);
    rows[2] = FromEfx(6, EfxRoom EFX_REVERB_PRESET_AUDITORIUM);
    rows[3] = FromEfx(14, EfxRoom EFX_REVERB_PRESET_ALLEY);
    rows[4] = FromEfx(20, EfxRoom EFX_REVERB_PRESET_PARKINGLOT);
    // Nine custom rooms: the plain room grown from 1.1 m to 3.0 m, its decay growing with it.
    for (int n = 0; n < 9; ++n)
    {
        EaxListenerProperties& row = rows[5 + n];
        // Row 0 must already be filled: each custom room starts as its copy and changes only
        // environment, size and decay.
        row = rows[0];
        row.m_environment = kCustomRoom;
        // n = 0 gives 1.1, n = 4 gives 2.05 and n = 8 gives 3.0.
        row.m_environmentSize = kFirstCustomSize + (kLastCustomSize - kFirstCustomSize) * float(n) / 8.0f;
        row.m_decayTime = rows[0].m_decayTime * row.m_environmentSize / rows[0].m_environmentSize;
    }
    rows[14] = FromEfx(21, EfxRoom EFX_REVERB_PRESET_SEWERPIPE);
    rows[15] = FromEfx(22, EfxRoom EFX_REVERB_PRESET_UNDERWATER);
}

void ListenerReverbState::Attach(std::unique_ptr<ListenerReverb> reverb)
{
    m_reverb = std::move(reverb);
    m_applied = kNoPreset;
    m_anyApplied = false;
    // Apply overwrites reverb levels inside the rows, so a newly attached device starts from fresh
    // ones.
    MakePresetRows(m_rows);
    if (m_reverb != nullptr)
        Apply(0, 1.0f);
}

void ListenerReverbState::Detach()
{
    m_reverb.reset();
    m_applied = kNoPreset;
    m_anyApplied = false;
}

void ListenerReverbState::Apply(int preset, float value)
{
    if (m_reverb == nullptr || preset < kNoPreset || preset >= kPresetCount)
        return;
    // The comparison is with the level last sent, so small steps add up: after 0.5000, a call with
    // 0.5006 is skipped but 0.5012 goes out.
    if (m_anyApplied && preset == m_applied && !(std::fabs(value - m_value) > 0.001f))
        return;
    m_applied = preset;
    m_value = value;
    m_anyApplied = true;
    if (preset == kNoPreset)
    {
        // Switching off borrows row 0; its level is written again by the next Apply of preset 0.
        m_rows[0].m_reverb = kSilentMillibels;
        m_reverb->SetListenerProperties(m_rows[0]);
        return;
    }
    // The caller's level replaces the preset's own late reverb level; the row's other values stay
    // as built.
    m_rows[preset].m_reverb = SoundSystem::ToMillibels(value);
    m_reverb->SetListenerProperties(m_rows[preset]);
}
