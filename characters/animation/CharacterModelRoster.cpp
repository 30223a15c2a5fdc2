#include "characters/animation/CharacterModelRoster.h"

#include "characters/animation/AnimationSystem.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "world/GameWorld.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <iterator>
#include <utility>

static_assert(CharacterTypeDemand::kTypeCount >= CharacterTypeTable::kFirstEmptyRow,
              "every type the roster fills has its place in the demand");

namespace
{
/// The colour distances above the diagonal, row a from column a + 1.
constexpr uint8_t kColourRows[15][15] = {
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
    {1, 2, 4, 4, 9, 9, 9, 3, 9, 3, 9, 9, 9, 9},
    {2, 3, 4, 3, 9, 9, 4, 9, 2, 9, 9, 9, 9},
    {9, 9, 3, 2, 9, 3, 9, 9, 9, 9, 9, 9},
    {2, 3, 9, 9, 9, 9, 4, 4, 4, 9, 9},
    {9, 9, 9, 9, 9, 9, 4, 2, 4, 9},
    {3, 9, 9, 9, 9, 9, 9, 9, 9},
    {2, 9, 9, 9, 9, 9, 3, 9},
    {2, 9, 9, 9, 9, 3, 9},
    {9, 9, 9, 9, 9, 9},
    {4, 9, 9, 9, 9},
    {2, 4, 9, 9},
    {2, 9, 9},
    {4, 3},
    {9},
};

/// The era clips' names, Then and Now.
constexpr const char* kEraClipNames[2][CharacterModelRoster::kEraClipCount] = {
    {"ThenGenericCharacterBreathing", "ThenGenericCharacterWalk", "ThenGenericCharacterDash",
     "ThenGenericVehicleFrontRightStandardPose", "ThenSportsBikeSteerSlow", "ThenMotocrossSteerSlow",
     "ThenChopperSteerSlow"},
    {"NowGenericCharacterBreathing", "NowGenericCharacterWalk", "NowGenericCharacterDash",
     "NowGenericVehicleFrontRightStandardPose", "NowSportsBikeSteerSlow", "NowMotocrossSteerSlow",
     "NowChopperSteerSlow"},
};

constexpr int kCharacterKind = 2;
constexpr int kRequestMode = 2;
constexpr int kLockedMode = 1;
constexpr uint8_t kResidentWanted = CharacterModelRoster::EFlag_Resident | CharacterModelRoster::EFlag_Wanted;
constexpr float kSwapScoreOfPlayer = 12800.0f;

uint32_t FixedReseed()
{
    return RandomGenerator::kDefaultSeed;
}

uint32_t (*s_reseedSource)() = &FixedReseed;

SpoolableResourceManager* Spooler()
{
    return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
}
} // namespace

CharacterModelRoster::EraClip CharacterModelRoster::s_eraClips[kEraClipCount];

void CharacterModelRoster::SetReseedSource(uint32_t (*source)())
{
    s_reseedSource = source != nullptr ? source : &FixedReseed;
}

CharacterModelRoster* CharacterModelRoster::Get()
{
    return dynamic_cast<CharacterModelRoster*>(GetService<CharacterRosterService>(EService_CharacterModelRoster));
}

CharacterModelRoster::CharacterModelRoster() : m_random(RandomGenerator::kDefaultSeed)
{
    CharacterTypeTable::FillRows(m_rows);
    // Sorted in place: the first row whose id is i goes to position i.
    for (int32_t i = 0; i < kRowCount; ++i)
    {
        for (int32_t j = i; j < kRowCount; ++j)
        {
            if (m_rows[j].m_id == i)
            {
                std::swap(m_rows[i], m_rows[j]);
                break;
            }
        }
    }
    m_random.Seed(s_reseedSource());
}

CharacterModelRoster::~CharacterModelRoster()
{
    for (CharacterTypeRecord& row : m_rows)
        row.m_flags = uint8_t(row.m_flags & ~(EFlag_Wanted | EFlag_SwapChosen));
}

void CharacterModelRoster::SetEra(int era)
{
    m_era = era;
    RefreshEraClips();
}

void CharacterModelRoster::RefreshEraClips()
{
    if (m_era != 0 && m_era != 1)
        return;
    const AnimationSystem* const animation = AnimationSystem::Get();
    for (int32_t slot = 0; slot < kEraClipCount; ++slot)
    {
        EraClip& clip = s_eraClips[slot];
        clip = EraClip{};
        if (animation == nullptr)
            continue;
        clip.m_clip = animation->FindClip(ComputeNameKey(kEraClipNames[m_era][slot]));
        if (clip.m_clip.IsNull())
            continue;
        clip.m_duration = clip.m_clip.GetDuration();
        if (clip.m_duration > 0.0f)
            clip.m_rootSpeed = clip.m_clip.GetRootDisplacement().Length3() / clip.m_duration;
    }
}

void CharacterModelRoster::SetPlayerCharacterType(int type)
{
    m_playerType = type;
    m_playerTypeSet = true;
    if (CharacterTypeRecord* row = GetTypeRecord(type))
        row->m_flags |= EFlag_Locked;
}

void CharacterModelRoster::MarkPackagedTypes()
{
    const SpoolableResourceManager* const spooler = Spooler();
    if (spooler == nullptr)
        return;
    for (int32_t i = 0; i < CharacterTypeTable::kFirstEmptyRow; ++i)
        if (spooler->IsInPackage(kCharacterKind, uint16_t(m_rows[i].m_id)))
            m_rows[i].m_flags |= EFlag_InPackage;
}

void CharacterModelRoster::SetTypePriorities(const int32_t* types, const uint8_t* priorities, int32_t count)
{
    for (CharacterTypeRecord& row : m_rows)
    {
        const int32_t* const end = types + std::max(count, 0);
        const int32_t* const found = count > 0 ? std::find(types, end, row.m_id) : end;
        if (found != end)
            row.m_priority = priorities[found - types];
        else if ((row.m_flags & EFlag_Resident) == 0)
        {
            row.m_priority = 0;
            row.m_flags = uint8_t(row.m_flags & ~EFlag_Wanted);
        }
    }
    m_listsValid = false;
}

void CharacterModelRoster::AddUse(int32_t type)
{
    if (CharacterTypeRecord* row = GetTypeRecord(type))
    {
        ++row->m_useCount;
        ++m_totalUses;
    }
}

void CharacterModelRoster::RemoveUse(int32_t type)
{
    if (CharacterTypeRecord* row = GetTypeRecord(type); row != nullptr && row->m_useCount > 0)
    {
        --row->m_useCount;
        --m_totalUses;
    }
}

const CharacterTypeRecord* CharacterModelRoster::GetTypeRecord(int32_t type) const
{
    return type >= 0 && type < kRowCount ? &m_rows[type] : nullptr;
}

CharacterTypeRecord* CharacterModelRoster::GetTypeRecord(int32_t type)
{
    return type >= 0 && type < kRowCount ? &m_rows[type] : nullptr;
}

uint32_t CharacterModelRoster::GetRoleMask(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr ? row->m_roleMask : 0;
}

int32_t CharacterModelRoster::GetOwnClipGroup(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr ? row->m_ownClipGroup : -1;
}

int32_t CharacterModelRoster::GetBaseClipGroup(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr ? row->m_baseClipGroup : -1;
}

uint16_t CharacterModelRoster::GetExtraValue(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr ? row->m_extraValue : 0;
}

bool CharacterModelRoster::IsResident(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr && (row->m_flags & EFlag_Resident) != 0;
}

bool CharacterModelRoster::IsInPackage(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr && (row->m_flags & EFlag_InPackage) != 0;
}

bool CharacterModelRoster::IsResidentAndWanted(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    return row != nullptr && (row->m_flags & EFlag_Resident) != 0 &&
           (row->m_flags & (EFlag_Wanted | EFlag_Locked)) != 0;
}

float CharacterModelRoster::RandomScale(int32_t type) const
{
    const CharacterTypeRecord* const row = GetTypeRecord(type);
    if (row == nullptr)
        return 1.0f;
    const float r = NextRandomFloat();
    return (float(row->m_smallestSize) + r * float(row->m_largestSize - row->m_smallestSize)) * 0.01f;
}

void CharacterModelRoster::BuildList()
{
    m_countA = 0;
    for (const CharacterTypeRecord& row : m_rows)
    {
        if (m_countA >= kMaxCandidates)
            break;
        if ((row.m_flags & EFlag_Resident) != 0 && (row.m_flags & (EFlag_Wanted | EFlag_Locked)) != 0)
            m_listA[m_countA++] = Candidate{row.m_id, row.m_roleMask, 2};
    }
    m_listsValid = true;
}

int32_t CharacterModelRoster::PickType(uint32_t seed, uint32_t required, uint32_t excluded, bool strict,
                                       bool equalWeights)
{
    if (!m_listsValid)
        BuildList();
    m_countB = 0;
    int32_t total = 0;
    const Candidate* best = nullptr;
    uint32_t bestOverlap = 0;
    for (int32_t i = 0; i < m_countA; ++i)
    {
        Candidate entry = m_listA[i];
        if (equalWeights)
            entry.m_weight = 1;
        if ((entry.m_roleMask & excluded) != 0)
            continue;
        const uint32_t overlap = entry.m_roleMask & required;
        if (overlap == required)
        {
            m_listB[m_countB++] = entry;
            total += entry.m_weight;
        }
        else if (overlap > bestOverlap)
        {
            best = &m_listA[i];
            bestOverlap = overlap;
        }
    }
    if (m_countB == 0)
    {
        if (best != nullptr)
            m_listB[m_countB++] = *best;
        else if (!strict && m_countA > 0)
            m_listB[m_countB++] = m_listA[0];
        total = m_countB > 0 ? (equalWeights ? 1 : m_listB[0].m_weight) : 0;
    }
    if ((total == 0 && strict) || m_countB == 0)
        return FindResidentType();
    const uint32_t a = seed != 0 ? seed : m_random.Next();
    const auto n = uint32_t(m_countB);
    const uint32_t start = a % n;
    int32_t d = int32_t(a % uint32_t(std::max(total, 1)));
    uint32_t i = start;
    do
    {
        d -= m_listB[i].m_weight;
        if (d <= 0)
            return m_listB[i].m_type;
        i = (i + 1) % n;
    } while (i != start);
    return m_listB[start].m_type;
}

int32_t CharacterModelRoster::FindResidentType()
{
    if (m_fallbackType != 0)
    {
        const CharacterTypeRecord* const row = GetTypeRecord(m_fallbackType);
        if (row != nullptr && (row->m_flags & kResidentWanted) == kResidentWanted)
            return m_fallbackType;
    }
    m_fallbackType = 0;
    for (const CharacterTypeRecord& row : m_rows)
    {
        if ((row.m_flags & kResidentWanted) != kResidentWanted ||
            (row.m_roleMask & CharacterTypeTable::kRoleFallback) == 0)
            continue;
        m_fallbackType = row.m_id;
        if ((row.m_roleMask & 1u) != 0)
            return row.m_id;
    }
    return m_fallbackType != 0 ? m_fallbackType : m_playerType;
}

int32_t CharacterModelRoster::ColourDistance(int32_t a, int32_t b)
{
    if (a == b || a < 0 || b < 0 || a > 15 || b > 15)
        return 0;
    const int32_t low = std::min(a, b);
    const int32_t high = std::max(a, b);
    return kColourRows[low][high - low - 1];
}

CharacterModelRoster::SimilarType CharacterModelRoster::FindSimilarType(int32_t type, uint32_t seed) const
{
    SimilarType result;
    const CharacterTypeRecord* const own = GetTypeRecord(type);
    if (own == nullptr)
        return result;
    const uint8_t* const pair = own->m_colours[seed % std::max<uint32_t>(own->m_variantCount, 1u)];
    const auto distance = [pair](const uint8_t* other) {
        const int32_t upper = ColourDistance(pair[0], other[0]);
        const int32_t lower = ColourDistance(pair[1], other[1]);
        return upper * upper + lower * lower;
    };
    for (const CharacterTypeRecord& row : m_rows)
    {
        if (row.m_id == type || (row.m_flags & kResidentWanted) != kResidentWanted ||
            (row.m_roleMask & CharacterTypeTable::kRoleFallback) == 0 ||
            (row.m_roleMask & CharacterTypeTable::kRoleSimilarMask) !=
                (own->m_roleMask & CharacterTypeTable::kRoleSimilarMask))
            continue;
        int32_t best = distance(row.m_colours[0]);
        bool second = false;
        if (const int32_t other = distance(row.m_colours[1]); other < best)
        {
            best = other;
            second = true;
        }
        if (result.m_type == kNoType || best < result.m_distance)
            result = SimilarType{best, uint16_t(row.m_id), second};
    }
    return result;
}

bool CharacterModelRoster::PassesRoleRule(const CharacterTypeRecord& row) const
{
    if (!m_specialArea)
        return true;
    const bool eraSpecial = (row.m_roleMask & CharacterTypeTable::kRoleEraSpecial) != 0;
    return m_unlockedResidentCount == m_eraSpecialResidentCount ? eraSpecial : !eraSpecial;
}

int32_t CharacterModelRoster::PickEraSpecialRequest()
{
    const int32_t* list = m_era == 1 ? CharacterTypeTable::kEraNowList : CharacterTypeTable::kEraThenList;
    const uint8_t* resident = m_era == 1 ? m_eraNowResident : m_eraThenResident;
    const auto length =
        int32_t(m_era == 1 ? std::size(CharacterTypeTable::kEraNowList) : std::size(CharacterTypeTable::kEraThenList));
    const SpoolableResourceManager* const spooler = Spooler();
    const auto eligible = [&](int32_t i) {
        const auto id = uint16_t(list[i]);
        return resident[i] == 0 && (spooler == nullptr || (!spooler->HasActiveRequest(kCharacterKind, id) &&
                                                           !spooler->IsLoaded(kCharacterKind, id)));
    };
    const int32_t n = length - 1;
    int32_t taken = -1;
    if (n > 0)
    {
        const int32_t s = int32_t(m_random.Next() % uint32_t(n));
        int32_t seen = 0;
        for (int32_t step = 0; step < 2 * n; ++step)
        {
            const int32_t i = step % n;
            if (!eligible(i))
                continue;
            if (seen++ == s)
            {
                taken = list[i];
                break;
            }
        }
    }
    if (eligible(length - 1))
        taken = list[length - 1];
    return taken;
}

void CharacterModelRoster::ReleaseOne()
{
    constexpr uint8_t kPinnedOrChosen = EFlag_Locked | EFlag_SwapChosen;
    CharacterTypeRecord* leastUsed = nullptr;
    for (CharacterTypeRecord& row : m_rows)
    {
        if ((row.m_flags & EFlag_Resident) == 0 || (row.m_flags & kPinnedOrChosen) != 0 || !PassesRoleRule(row))
            continue;
        if (row.m_useCount == 0)
        {
            row.m_flags = uint8_t(row.m_flags & ~EFlag_Wanted);
            if (SpoolableResourceManager* spooler = Spooler())
                spooler->RequestAmbientSwap(kCharacterKind);
            m_releasedThisCycle = true;
            m_listsValid = false;
            return;
        }
        if (leastUsed == nullptr || row.m_useCount < leastUsed->m_useCount)
            leastUsed = &row;
    }
    if (leastUsed != nullptr)
    {
        leastUsed->m_flags = uint8_t(leastUsed->m_flags & ~EFlag_Wanted);
        m_listsValid = false;
    }
}

void CharacterModelRoster::Update()
{
    if (const GameWorld* world = GameWorld::Get())
    {
        Vector4 position;
        const auto* police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
        if (police != nullptr && world->GetPlayerPosition(position))
            m_specialArea = police->GetZoneValue(position, 0) > 0.0f;
    }
    if (!m_releasedThisCycle && !m_requestPending)
    {
        const bool wantsSpecial =
            m_specialArea && m_eraSpecialResidentCount * 2 < m_unlockedResidentCount && m_eraSpecialResidentCount < 3;
        if (wantsSpecial)
        {
            if (m_unlockedResidentCount > 2)
            {
                const int32_t type = PickEraSpecialRequest();
                if (type >= 0)
                {
                    if (SpoolableResourceManager* spooler = Spooler())
                        spooler->RequestEntity(kCharacterKind, uint16_t(type), nullptr, kRequestMode);
                    m_requestPending = true;
                }
            }
        }
        else if (m_stepCounter > kReleaseSteps)
        {
            if (m_unlockedResidentCount > 2)
                ReleaseOne();
            m_stepCounter = 0;
        }
    }
    ++m_stepCounter;
}

uint16_t CharacterModelRoster::ChooseSwapOut(int32_t type)
{
    const CharacterTypeRecord* const own = GetTypeRecord(type);
    if (own == nullptr || own->m_modelClass == 0)
        return kNoType;
    // How much each type is seen in use: the least seen model goes.
    CharacterTypeDemand demand;
    if (const auto* pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager))
        pedestrians->AccumulateTypeDemand(demand);
    CharacterTypeRecord* best = nullptr;
    float bestScore = 0.0f;
    for (CharacterTypeRecord& row : m_rows)
    {
        if ((row.m_flags & EFlag_Resident) == 0 || (row.m_flags & (EFlag_Locked | EFlag_SwapChosen)) != 0 ||
            row.m_modelClass != own->m_modelClass || !PassesRoleRule(row))
            continue;
        const float score = demand.GetScore(row.m_id) + (row.m_id == m_playerType ? kSwapScoreOfPlayer : 0.0f);
        if (best == nullptr || score < bestScore)
        {
            best = &row;
            bestScore = score;
        }
    }
    if (best == nullptr)
        return kNoType;
    best->m_flags = uint8_t((best->m_flags | EFlag_SwapChosen) & ~EFlag_Wanted);
    m_listsValid = false;
    return uint16_t(best->m_id);
}

void CharacterModelRoster::OnRequested(int32_t type)
{
    if (CharacterTypeRecord* row = GetTypeRecord(type))
        row->m_flags = uint8_t((row->m_flags & ~EFlag_SwapChosen) | EFlag_Wanted);
    m_listsValid = false;
}

void CharacterModelRoster::OnReleased(int32_t type)
{
    CharacterTypeRecord* const row = GetTypeRecord(type);
    if (row == nullptr || (row->m_flags & EFlag_Resident) == 0)
        return;
    const bool wasLocked = (row->m_flags & EFlag_Locked) != 0;
    row->m_flags &= EFlag_InPackage;
    row->m_priority = 0;
    --m_residentCount;
    m_listsValid = false;
    if ((row->m_roleMask & CharacterTypeTable::kRoleEraSpecial) != 0)
    {
        --m_eraSpecialResidentCount;
        for (size_t i = 0; i < std::size(CharacterTypeTable::kEraThenList); ++i)
            if (CharacterTypeTable::kEraThenList[i] == type)
                m_eraThenResident[i] = 0;
        for (size_t i = 0; i < std::size(CharacterTypeTable::kEraNowList); ++i)
            if (CharacterTypeTable::kEraNowList[i] == type)
                m_eraNowResident[i] = 0;
    }
    if (!wasLocked)
        --m_unlockedResidentCount;
}

void CharacterModelRoster::OnLoaded(int32_t type, int mode)
{
    CharacterTypeRecord* const row = GetTypeRecord(type);
    if (row == nullptr || (row->m_flags & EFlag_Resident) != 0)
        return;
    row->m_flags |= kResidentWanted;
    if (mode == kLockedMode)
        row->m_flags |= EFlag_Locked;
    else if ((row->m_flags & EFlag_Locked) == 0)
        ++m_unlockedResidentCount;
    ++m_residentCount;
    m_listsValid = false;
    if ((row->m_roleMask & CharacterTypeTable::kRoleEraSpecial) != 0)
    {
        ++m_eraSpecialResidentCount;
        m_requestPending = false;
        for (size_t i = 0; i < std::size(CharacterTypeTable::kEraThenList); ++i)
            if (CharacterTypeTable::kEraThenList[i] == type)
                m_eraThenResident[i] = 1;
        for (size_t i = 0; i < std::size(CharacterTypeTable::kEraNowList); ++i)
            if (CharacterTypeTable::kEraNowList[i] == type)
                m_eraNowResident[i] = 1;
    }
}

void CharacterModelRoster::SetLocked(int32_t type, bool on)
{
    CharacterTypeRecord* const row = GetTypeRecord(type);
    if (row == nullptr)
        return;
    const bool wasLocked = (row->m_flags & EFlag_Locked) != 0;
    const bool resident = (row->m_flags & EFlag_Resident) != 0;
    if (on && !wasLocked)
    {
        row->m_flags |= EFlag_Locked;
        if (resident)
            --m_unlockedResidentCount;
    }
    else if (!on && wasLocked)
    {
        row->m_flags = uint8_t(row->m_flags & ~EFlag_Locked);
        if (resident)
            ++m_unlockedResidentCount;
    }
}

int32_t CharacterModelRoster::AcquireSlot(uint16_t id, int /*mode*/, bool /*urgent*/)
{
    OnRequested(id);
    const uint16_t swap = ChooseSwapOut(id);
    return swap == kNoType ? kNoSlot : int32_t(swap);
}

void CharacterModelRoster::ReleaseSlot(uint16_t id)
{
    OnReleased(id);
}

bool CharacterModelRoster::AddEntity(uint16_t id, int mode)
{
    OnLoaded(id, mode);
    RefreshEraClips();
    return mode == kLockedMode;
}

void CharacterModelRoster::SetEntityMode(uint16_t id, int mode)
{
    SetLocked(id, mode == kLockedMode);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CharacterModelRoster, CharacterRosterService>, EService_CharacterModelRoster);
}};
