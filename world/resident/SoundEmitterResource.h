#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"
#include "sound/SoundHandle.h"

#include <cstddef>
#include <cstdint>
#include <memory>

/// Service 165: plays the two looping sounds an "MM30" sound emitter file names (the front end's
/// ambience). The file is read whole through a file slot, finished by a job on the job queue.
class SoundEmitterResource : public Job
{
public:
    static constexpr uint32_t kMagic = 0x30334D4D;   ///< "MM30"
    /// Bytes of the header the emitter reads: magic, two sound ids, two voice groups.
    static constexpr uint32_t kHeaderBytes = 10;
    static constexpr int kNoSound = -1;

    SoundEmitterResource() = default;
    /// Stops both voices, gives the bank references back and frees the data.
    ~SoundEmitterResource() override;
    SoundEmitterResource(const SoundEmitterResource&) = delete;
    SoundEmitterResource& operator=(const SoundEmitterResource&) = delete;

    /// The header of an emitter file: the two sound ids (kNoSound for none) and voice groups.
    struct Header
    {
        int m_soundIds[2] = {kNoSound, kNoSound};
        int m_groups[2] = {0, 0};
    };
    /// Reads the header of `size` bytes of emitter data; false when they hold no "MM30" header.
    static bool ParseHeader(const uint8_t* data, size_t size, Header& out);

    /// Starts reading the emitter file; false (and no data) when it cannot be opened or read.
    virtual bool Load(const char* path);
    /// The job: true once the read is over; then the data is kept when it is an emitter file.
    bool Poll() override;
    /// Per frame: with data and two sounds, restarts both loops unless both are playing.
    virtual void Update();
    /// Starts a loop of the sound id's bank on the handle unless it holds a voice; false when no
    /// voice was had.
    static bool StartLoop(SoundHandle& handle, int soundId, int group);

    bool HasData() const { return m_data != nullptr && !m_reading; }
    int GetSoundId(int n) const { return m_soundIds[n]; }
    SoundHandle& GetHandle(int n) { return m_voices[n]; }

private:
    void StopVoices();
    void FreeData();

    int m_fileSlot = -1;
    bool m_reading = false;
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;   ///< bytes of m_data
    int m_soundIds[2] = {kNoSound, kNoSound};
    int m_groups[2] = {0, 0};
    SoundHandle m_voices[2];
    bool m_referenced = false;
};

TAMSOL_SERVICE_TYPE(EService_SoundEmitterResource, SoundEmitterResource);
