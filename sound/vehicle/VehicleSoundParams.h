#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"
#include "sound/vehicle/VehicleSoundFile.h"
#include "sound/vehicle/VehicleSoundParamBlock.h"

#include <cstdint>
#include <memory>
#include <string>

/// The vehicle sound parameter blocks (service 106): the default block of the level's vehicle
/// sound file and the blocks the streamed vehicles register, found by a 12-bit model id.
class VehicleSoundParams final : public Job
{
public:
    static constexpr int kMaxRegistered = 17;

    VehicleSoundParams() = default;
    ~VehicleSoundParams() override;
    VehicleSoundParams(const VehicleSoundParams&) = delete;
    VehicleSoundParams& operator=(const VehicleSoundParams&) = delete;

    /// Starts reading the file whole; false when it cannot be opened or memory fails. The job
    /// takes the banks and the default block once the read is done.
    bool Load(const char* path);
    bool Poll() override;

    /// A block of 316 bytes that stays where it is while registered; false when the list is full.
    bool Register(const uint8_t* block);
    void Unregister(const uint8_t* block);

    /// The first registered block of the model (its id's low 12 bits), else the default block (none
    /// while the file has not loaded).
    VehicleSoundParamBlock Find(uint32_t modelId) const
    {
        for (int n = 0; n < m_registeredCount; ++n)
            if (m_registered[n].GetLookupId() == (modelId & VehicleSoundParamBlock::kModelMask))
                return m_registered[n];
        return m_default;
    }

    const char* GetLoadedName() const { return m_path.empty() ? nullptr : m_path.c_str(); }
    bool IsLoaded() const { return m_default.IsSet(); }
    int GetTakenBankCount() const { return m_takenCount; }

private:
    void Release();

    std::string m_path;
    std::unique_ptr<uint8_t[]> m_image;
    uint32_t m_imageSize = 0;
    int m_fileSlot = -1;
    bool m_queued = false;
    VehicleSoundParamBlock m_default;
    VehicleSoundParamBlock m_registered[kMaxRegistered];
    int m_registeredCount = 0;
    uint16_t m_taken[VehicleSoundFile::kMaxBanks] = {};
    int m_takenCount = 0;
};

TAMSOL_SERVICE_TYPE(EService_VehicleSoundParams, VehicleSoundParams);
