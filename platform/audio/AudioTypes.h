#pragma once

#include <cstdint>

/// Capability bits of an output device, with the values the sound code tests for.
enum EAudioCaps : uint32_t
{
    EAudioCaps_Primary16Bit = 0x8,
    EAudioCaps_ContinuousRate = 0x10,
    EAudioCaps_SecondaryMono = 0x100,
    EAudioCaps_Secondary16Bit = 0x800,
    /// What a device must offer to be used at all.
    EAudioCaps_Required = EAudioCaps_Primary16Bit | EAudioCaps_SecondaryMono | EAudioCaps_Secondary16Bit,
};

/// One output device as the host lists it: a display name and the id that opens it.
struct AudioDeviceInfo
{
    static constexpr int kNameLength = 64;
    static constexpr int kIdLength = 256;
    char16_t m_name[kNameLength] = {};
    char m_id[kIdLength] = {};
};

/// What a probed device offers.
struct AudioDeviceCaps
{
    uint32_t m_flags = 0;              ///< EAudioCaps bits
    uint32_t m_minSecondaryRate = 0;   ///< Hz
    uint32_t m_maxSecondaryRate = 0;   ///< Hz
    int m_hardware3DBuffers = 0;       ///< 3-D buffers the device could make at once (at most 128)
};

/// The format of a sample buffer: 16-bit signed PCM.
struct SampleFormat
{
    int m_channels = 1;
    uint32_t m_rate = 44100;
};

/// How a sample buffer is played.
enum ESoundBufferKind : uint8_t
{
    ESoundBufferKind_2D,   ///< volume, pan and frequency; never placed in space
    ESoundBufferKind_3D,   ///< volume, frequency and a place in space, muted beyond its maximum distance
};

/// The channel layout of a 2-D buffer's source data.
enum ESoundPan : int8_t
{
    ESoundPan_None,    ///< as the data is
    ESoundPan_Left,    ///< mono data heard on the left channel only
    ESoundPan_Right,   ///< mono data heard on the right channel only
};

/// Status bits of a sound buffer.
enum ESoundStatus : uint32_t
{
    ESoundStatus_Playing = 0x1,
    ESoundStatus_Lost = 0x2,
    ESoundStatus_Looping = 0x4,
};

/// How a 3-D buffer's position is read.
enum ESound3DMode : uint8_t
{
    ESound3DMode_Normal,         ///< in the world, relative to the listener's place
    ESound3DMode_HeadRelative,   ///< relative to the listener's head
};

/// Volumes are in millibels: 0 is full level, -10000 silence.
inline constexpr int kSilentMillibels = -10000;

/// The listener reverb record: the environment of a room as one block of 112 bytes. Levels are
/// in millibels, times in seconds.
struct EaxListenerProperties
{
    uint32_t m_environment = 0;
    float m_environmentSize = 7.5f;
    float m_environmentDiffusion = 1.0f;
    int32_t m_room = -1000;
    int32_t m_roomHF = -100;
    int32_t m_roomLF = 0;
    float m_decayTime = 1.49f;
    float m_decayHFRatio = 0.83f;
    float m_decayLFRatio = 1.0f;
    int32_t m_reflections = -2602;
    float m_reflectionsDelay = 0.007f;
    float m_reflectionsPan[3] = {};
    int32_t m_reverb = 200;
    float m_reverbDelay = 0.011f;
    float m_reverbPan[3] = {};
    float m_echoTime = 0.25f;
    float m_echoDepth = 0.0f;
    float m_modulationTime = 0.25f;
    float m_modulationDepth = 0.0f;
    float m_airAbsorptionHF = -5.0f;
    float m_hfReference = 5000.0f;
    float m_lfReference = 250.0f;
    float m_roomRolloffFactor = 0.0f;
    uint32_t m_flags = 0x3f;
};
static_assert(sizeof(EaxListenerProperties) == 112);
