// A character the manager lets go is first taken off the police's offenders: the police hold
// offenders by address.
#include "tests/characters/entity/CharacterWorldFixture.h"

#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A police double put in the service table records the characters it is told to drop and, in the
// same call, compares the length of the manager's list 1 with the count taken before the removal.
// An unchanged count proves that the notice came while the character was still listed.
class OffenderNotingPolice final : public PoliceResponse
{
public:
    bool RemoveOffender(CharacterInterface* character) override
    {
        m_removed.push_back(character);
        m_stillListed = m_manager != nullptr && m_manager->GetList(1).m_count == m_countBefore;
        return true;
    }
    std::vector<CharacterInterface*> m_removed;
    const CharacterManager* m_manager = nullptr;
    int32_t m_countBefore = 0;
    bool m_stillListed = false;
};
} // namespace

TEST_F(CharacterWorldTest, ACharacterLetGoIsTakenOffThePolicesOffendersWhileStillListed)
{
    OffenderNotingPolice police;
    ServiceTable[EWorldService_PoliceResponse] = &police;
    Character* const person = OnFoot(1, Vector4{2.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(person, nullptr);
    police.m_manager = m_manager.get();
    police.m_countBefore = m_manager->GetList(1).m_count;
    m_manager->RemoveCharacter(person);
    // Cleared before the assertion below, which can return early and could leave the table
    // pointing at an object on this test's ended stack frame.
    ServiceTable[EWorldService_PoliceResponse] = nullptr;
    ASSERT_EQ(police.m_removed.size(), 1u);
    EXPECT_EQ(police.m_removed[0], person);
    EXPECT_TRUE(police.m_stillListed) << "told before the character goes";
}
