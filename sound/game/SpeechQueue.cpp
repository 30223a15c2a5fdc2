#include "sound/game/SpeechQueue.h"

#include "core/registry/ServiceTable.h"
#include "sound/SoundBank.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kSpeechCounter = 1;

int16_t BankOf(const uint8_t* half, int index)
{
    int16_t bank = -1;
    std::memcpy(&bank, half + 2 * index, 2);
    return bank;
}
} // namespace

void SpeechQueue::Attach(const GameSoundData& data, int era)
{
    Detach();
    const uint32_t offset = data.IsPresent() ? data.Word(kTableField) : 0;
    if (offset != 0 && uint64_t(offset) + 2 * kHalfBytes <= data.GetSize())
    {
        m_half = data.GetImage() + offset + (era == 1 ? kHalfBytes : 0);
        SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
        for (int n = 0; n < kBanks && banks != nullptr; ++n)
        {
            const int16_t bank = BankOf(m_half, n);
            if (bank >= 0 && banks->AddBankRef(bank))
                m_taken[n] = bank;
        }
    }
    m_count = m_next = 0;
    m_active = true;
}

void SpeechQueue::PlayCode(int32_t code)
{
    if (code < 0 || m_half == nullptr || (code >> 4) >= kBanks)
        return;
    const int16_t bank = BankOf(m_half, code >> 4);
    const auto volume = int8_t(m_half[kVolumeOffset]);
    // Speech of volume 0 is never heard.
    if (bank >= 0 && volume > 0)
        m_handle.Play(bank, code & 15, 1.0f, float(volume) * 0.01f);
}

void SpeechQueue::Start(const int32_t* codes, int count)
{
    if (m_half == nullptr || count <= 0 || codes == nullptr)
        return;
    m_handle.Stop();
    m_count = std::min(count, kMaxCodes);
    std::copy(codes, codes + m_count, m_codes);
    m_next = 1;
    PlayCode(m_codes[0]);
}

void SpeechQueue::Update(int counter)
{
    if (counter != kSpeechCounter || m_handle.IsPlaying() || m_next >= m_count)
        return;
    PlayCode(m_codes[m_next++]);
}

void SpeechQueue::Stop()
{
    m_count = m_next = 0;
    m_handle.Stop();
}

void SpeechQueue::Detach()
{
    Stop();
    SoundBank* const banks = GetService<SoundBank>(EService_SoundBank);
    for (int16_t& bank : m_taken)
    {
        if (bank >= 0 && banks != nullptr)
            banks->ReleaseBankRef(bank);
        bank = -1;
    }
    m_half = nullptr;
    m_active = false;
}
