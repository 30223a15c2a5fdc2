#pragma once

#include <cstdint>
#include <span>

/// The game's table of sound rules ("SOUNDS\GAMEDATA.DAT", magic "GS33") as read into memory:
/// counts and offsets of its blocks, each checked against the image's size when it is asked for.
class GameSoundData
{
public:
    static constexpr uint32_t kMagic = 0x33335347;   // "GS33"
    static constexpr uint32_t kHeaderBytes = 108;
    static constexpr uint32_t kImpactRuleBytes = 32;

    /// Header word offsets.
    enum EField : uint32_t
    {
        EField_ImpactCount = 4,
        EField_ImpactRules = 8,
        EField_SlidingCount = 12,
        EField_SlidingRules = 16,
        EField_ResidentCount = 52,
        EField_ResidentBanks = 56,
        EField_PastCount = 80,
        EField_PastBanks = 84,
        EField_PresentCount = 88,
        EField_PresentBanks = 92,
    };

    /// The header words that hold the offset of a block: impact and sliding rules, the two surface
    /// tables, the positional and object sounds, the bank lists, the default environment, the
    /// speech table, the character block, the AI record and the effect sounds.
    static constexpr uint32_t kBlockFields[] = {8, 16, 24, 32, 40, 48, 56, 68, 72, 76, 84, 92, 96, 104};

    /// One impact rule (32 bytes in the file).
    struct ImpactRule
    {
        uint64_t m_surfacesA = 0;
        uint64_t m_surfacesB = 0;
        float m_pitch = 1.0f;
        int32_t m_highestSpeed = 0;
        uint16_t m_bank = 0;
        int8_t m_sound = -1;
        uint8_t m_volume = 0;
        int32_t m_lowestSpeed = 0;
    };

    GameSoundData() = default;
    /// Over an image (not owned); an image shorter than the header or without the magic is absent.
    GameSoundData(const uint8_t* image, uint32_t size);

    bool IsPresent() const { return m_image != nullptr; }
    const uint8_t* GetImage() const { return m_image; }
    uint32_t GetSize() const { return m_size; }
    uint32_t Word(uint32_t offset) const;

    /// The bank slots of a list (resident, past or present era); empty when it lies past the end.
    bool ReadBankList(EField countField, EField offsetField, uint16_t* out, uint32_t capacity,
                      uint32_t& count) const;
    uint32_t GetImpactRuleCount() const;
    /// What lies outside the image of the blocks the game reads (impact rules, bank lists), as a
    /// report's reason; null when every block is whole.
    const char* FindDamage() const;
    /// Why an image is absent, as a report's reason: empty, shorter than the header, no magic.
    static const char* DescribeAbsence(const uint8_t* image, uint32_t size);
    /// Rule `index`; false when it lies outside the image.
    bool GetImpactRule(uint32_t index, ImpactRule& out) const;

private:
    const uint8_t* m_image = nullptr;
    uint32_t m_size = 0;
};
