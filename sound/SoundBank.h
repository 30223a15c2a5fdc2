#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/Job.h"

#include <cstdint>
#include <memory>

class SoundSystem;

/// The game's 352 sound-bank slots (service 28): banks loaded from the bank file on demand by
/// reference counting, and images other parts hold, uploaded into a slot directly. Either way the
/// bank is registered with the sound system, which it creates and whose device settings it keeps.
class SoundBank
{
public:
    static constexpr int kSlotCount = 352;
    static constexpr uint32_t kHeaderBytes = 2048;

    enum ESlotState : uint8_t
    {
        ESlotState_Free = 0,
        ESlotState_Requested = 1,
        ESlotState_Uploading = 2,
        ESlotState_Loaded = 4,
        ESlotState_ToFree = 5,
        ESlotState_Failed = 6,
    };

    SoundBank();
    virtual ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    bool Initialise(const char* path);
    virtual bool AddBankRef(int slot);
    virtual void ReleaseBankRef(int slot);
    bool IsBankLoaded(int slot) const;
    virtual void Update();
    /// Registers an image another part holds (it stays theirs) in a slot; `unused` is ignored.
    bool UploadBank(int unused, int slot, const uint8_t* image, uint32_t size);
    bool MarkBankLoaded(int slot);
    void UnloadBank(int slot);
    int AllocateBankMemory(uint32_t size);
    void FreeBankMemory(int handle);
    bool ApplyDeviceSettings(int device, uint32_t rate, bool eaxWanted, int channels);
    virtual void Reset();
    /// Stops the sound system and destroys service 29.
    void Shutdown();

    bool IsReady() const { return m_ready; }
    bool IsIndexReady() const { return m_indexReady; }
    int GetRefCount(int slot) const;
    ESlotState GetState(int slot) const;
    int GetDeviceIndex() const { return m_device; }
    /// The bank count of the bank file (0 without an index).
    uint32_t GetFileBankCount() const { return m_fileBankCount; }

private:
    /// One slot's bank: read from the bank file (image owned) or uploaded (image the uploader's).
    struct FileBank final : Job
    {
        bool Poll() override;

        SoundBank* m_owner = nullptr;
        int m_slot = 0;
        int m_step = 0;   ///< 0 idle, 1 start, 2 reading, 3 read issued, 4 register
        bool m_loaded = false;
        bool m_uploaded = false;
        bool m_queued = false;
        int m_requestCount = 0;
        uint32_t m_offset = 0;
        uint32_t m_size = 0;
        uint32_t m_lead = 0;   ///< bytes before the image in the blocks read
        std::unique_ptr<uint8_t[]> m_ownedImage;
        const uint8_t* m_image = nullptr;
    };

    void SelectDevice();
    bool LoadIndex();
    void ReleaseIndex();
    bool RequestFileBank(int slot);
    void ReleaseFileBank(int slot);
    bool RunLoad(FileBank& bank);
    void FinishLoad(FileBank& bank);
    void WithdrawLoads();
    void ConfirmPendingUpload();
    void UnloadEverything();
    void ReloadEverything();
    void CloseFile();

    bool m_indexReady = false;
    SoundSystem* m_indexSystem = nullptr;
    std::unique_ptr<uint8_t[]> m_header;
    std::unique_ptr<FileBank[]> m_fileBanks;
    uint32_t m_fileBankCount = 0;
    uint32_t m_fileSize = 0;
    int m_fileSlot = -1;
    SoundSystem* m_system = nullptr;
    bool m_platformTaken = false;
    int m_audioLanguage = 0;
    int m_device = 0;
    uint32_t m_rate = 44100;
    int m_channels = 64;
    bool m_eaxWanted = true;
    int m_pendingUpload = -1;
    char m_path[256] = {};
    uint8_t m_refCounts[kSlotCount] = {};
    uint8_t m_states[kSlotCount] = {};
    bool m_ready = false;
};

TAMSOL_SERVICE_TYPE(EService_SoundBank, SoundBank);
