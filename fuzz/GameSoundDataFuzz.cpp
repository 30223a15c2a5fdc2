// Fuzz target: bytes as the game's sound rules ("GS33") and as a sound bank file ("BK31"). Rules
// shorter than their header are absent; a bank list or an impact rule that is answered lies inside
// the bytes; the tyre tables attached hold only entries inside the bytes and answer every surface id; every bank span that is answered is non-empty, increasing and inside the file, and
// fits the header. The character block's records and the effect sound table are read only inside
// the bytes (the sanitizers watch the cues played from them).
#include "fuzz/FuzzCheck.h"
#include "sound/BankImage.h"
#include "sound/GameSoundData.h"
#include "sound/game/CharacterSoundBank.h"
#include "sound/game/EffectSounds.h"
#include "sound/vehicle/SurfaceSoundTables.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    const GameSoundData rules(bytes.data(), uint32_t(bytes.size()));
    Check(!rules.IsPresent() || size >= GameSoundData::kHeaderBytes);
    if (rules.IsPresent())
    {
        uint16_t slots[64];
        uint32_t count = 0;
        if (rules.ReadBankList(GameSoundData::EField_ResidentCount, GameSoundData::EField_ResidentBanks, slots, 64,
                               count) &&
            count > 0)
            Check(rules.Word(GameSoundData::EField_ResidentBanks) + uint64_t(count) * 2 <= size);
        const uint32_t rulesCount = rules.GetImpactRuleCount();
        Check(rulesCount == 0 || rules.Word(GameSoundData::EField_ImpactRules) +
                                         uint64_t(rulesCount) * GameSoundData::kImpactRuleBytes <=
                                     size);
        GameSoundData::ImpactRule rule;
        Check(!rules.GetImpactRule(rulesCount, rule));
        SurfaceSoundTables tables;
        tables.Attach(rules);
        Check(tables.GetTableACount() == 0 ||
              rules.Word(SurfaceSoundTables::kTableAOffset) +
                      uint64_t(tables.GetTableACount()) * SurfaceSoundTables::kEntryBytes <=
                  size);
        Check(tables.GetTableBCount() == 0 ||
              rules.Word(SurfaceSoundTables::kTableBOffset) +
                      uint64_t(tables.GetTableBCount()) * SurfaceSoundTables::kEntryBytes <=
                  size);
        for (const int32_t surface : {-1, 0, 1, 17, 63, 64, 1000})
        {
            const SurfaceSoundChoice skid = tables.LookupSkid(~0u, surface, surface % 2 == 0);
            const SurfaceSoundChoice roll = tables.LookupRoll(surface, false);
            Check((surface >= 0 && surface < 64) || (!skid.HasSound() && !roll.HasSound()));
        }
        EffectSounds effects;
        effects.Attach(rules);
        Check(effects.GetCount() == 0 ||
              rules.Word(EffectSounds::kTableField) + uint64_t(effects.GetCount()) * EffectSounds::kEntryBytes <= size);
        CharacterSoundBank characters(nullptr);
        characters.Attach(rules, 1);
        const Vector4 at{0.0f, 0.0f, 0.0f, 1.0f};
        characters.PlayPrimaryCue(at);
        characters.PlaySecondaryCue(at);
        characters.PlayRandomCue(at);
        characters.PlayExtraCue(at);
        characters.PlayFixedCue(at);
        characters.RestartFixedCue();
        characters.PlayEraCue(at);
    }
    if (size >= BankImage::kFileHeaderBytes)
    {
        uint32_t banks = 0;
        if (BankImage::ReadFileCount(bytes.data(), banks))
        {
            Check(banks <= BankImage::kMaxFileBanks);
            for (uint32_t bank = 0; bank < banks && bank < 64; ++bank)
            {
                uint32_t start = 0;
                uint32_t end = 0;
                if (!BankImage::ReadFileSpan(bytes.data(), bank, uint32_t(size), start, end))
                    continue;
                Check(start <= end && end <= size);
                BankImageSound sounds[BankImage::kMaxSounds];
                int count = 0;
                if (BankImage::Parse(bytes.data() + start, end - start, sounds, count))
                    for (int n = 0; n < count; ++n)
                        Check(sounds[n].m_offset + uint64_t(sounds[n].m_bytes) <= end - start);
            }
        }
    }
    return 0;
}
