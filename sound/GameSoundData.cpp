/*
 * Gives bounds-checked reads over a sound-rule image that the caller owns and must keep alive. The
 * constructor stores the pointer only once size and magic pass, so a null m_image marks an absent
 * table. Counts and offsets all come through Word, which yields 0 for an absent table, and the
 * list and rule readers therefore treat it as empty. FindDamage separates a table that is empty
 * from one whose blocks do not fit.
 */
#include "sound/GameSoundData.h"

#include <cstring>

GameSoundData::GameSoundData(const uint8_t* image, uint32_t size)
{
    if (image == nullptr || size < kHeaderBytes)
        return;
    uint32_t magic;
    std::memcpy(&magic, image, sizeof(magic));
    if (magic != kMagic)
        return;
    m_image = image;
    m_size = size;
}

uint32_t GameSoundData::Word(uint32_t offset) const
{
    // Subtracting after the offset test avoids the wrap that offset + 4 could suffer. In a
    // 108-byte image offset 104 is readable, while 105 leaves 3 bytes and gives 0.
    if (m_image == nullptr || offset > m_size || m_size - offset < 4)
        return 0;
    uint32_t value;
    std::memcpy(&value, m_image + offset, sizeof(value));
    return value;
}

bool GameSoundData::ReadBankList(EField countField, EField offsetField, uint16_t* out, uint32_t capacity,
                                 uint32_t& count) const
{
    count = 0;
    const uint32_t listCount = Word(countField);
    const uint32_t offset = Word(offsetField);
    // An empty list succeeds whatever its offset, even 0.
    if (listCount == 0)
        return true;
    // Dividing the bytes left by the entry size avoids overflow from a huge count: 101 bytes left
    // hold 50 entries. A list larger than `capacity` fails whole and is not cut down.
    if (offset == 0 || listCount > capacity || offset > m_size || (m_size - offset) / 2 < listCount)
        return false;
    std::memcpy(out, m_image + offset, listCount * sizeof(uint16_t));
    count = listCount;
    return true;
}

uint32_t GameSoundData::GetImpactRuleCount() const
{
    const uint32_t count = Word(EField_ImpactCount);
    const uint32_t offset = Word(EField_ImpactRules);
    if (offset == 0 || offset > m_size || (m_size - offset) / kImpactRuleBytes < count)
        return 0;
    return count;
}

bool GameSoundData::GetImpactRule(uint32_t index, ImpactRule& out) const
{
    // This check vouches for the entire rule block and for a non-null image, so the pointer sum
    // below needs no test of its own.
    if (index >= GetImpactRuleCount())
        return false;
    const uint8_t* rule = m_image + Word(EField_ImpactRules) + index * kImpactRuleBytes;
    std::memcpy(&out.m_surfacesA, rule, 8);
    std::memcpy(&out.m_surfacesB, rule + 8, 8);
    std::memcpy(&out.m_pitch, rule + 16, 4);
    std::memcpy(&out.m_highestSpeed, rule + 20, 4);
    std::memcpy(&out.m_bank, rule + 24, 2);
    out.m_sound = int8_t(rule[26]);
    out.m_volume = rule[27];
    std::memcpy(&out.m_lowestSpeed, rule + 28, 4);
    return true;
}

const char* GameSoundData::FindDamage() const
{
    if (m_image == nullptr)
        return nullptr;
    const uint32_t impacts = Word(EField_ImpactCount);
    // GetImpactRuleCount gives 0 both for no rules and for rules that do not fit; the raw header
    // count tells the two apart.
    if (impacts != 0 && GetImpactRuleCount() == 0)
        return "cut short or damaged: its impact rules lie past its end";
    const EField lists[][2] = {{EField_ResidentCount, EField_ResidentBanks},
                               {EField_PastCount, EField_PastBanks},
                               {EField_PresentCount, EField_PresentBanks}};
    for (const auto& list : lists)
    {
        const uint32_t count = Word(list[0]);
        const uint32_t offset = Word(list[1]);
        if (count != 0 && (offset == 0 || offset > m_size || (m_size - offset) / 2 < count))
            return "cut short or damaged: a bank list lies past its end";
    }
    // Every block the header names must at least start inside the file; a file cut short loses
    // the blocks written last.
    for (const uint32_t field : kBlockFields)
    {
        const uint32_t offset = Word(field);
        if (offset != 0 && offset >= m_size)
            return "cut short or damaged: a block its header names starts past its end";
    }
    return nullptr;
}

// Meant for an image the constructor turned down: the magic is not read here, so the last reason
// is reached by elimination.
const char* GameSoundData::DescribeAbsence(const uint8_t* image, uint32_t size)
{
    if (image == nullptr || size == 0)
        return "empty";
    if (size < kHeaderBytes)
        return "shorter than its 108-byte header";
    return "not the game's sound rules (no \"GS33\" at its start)";
}
