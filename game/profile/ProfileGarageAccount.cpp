// The garage's view of the player profile: the garage block, the money and the rewards of the
// profile service, installed for the garage at start-up.
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "game/garage/GarageAccount.h"
#include "game/profile/PlayerProfile.h"

namespace
{
// Forwards the garage's calls to the profile service and gives neutral answers when there is none:
// no block, no money, no reward, and setters that do nothing.
class ProfileGarageAccount final : public GarageAccount
{
public:
    std::span<uint8_t> GetGarageBlock() override
    {
        PlayerProfile* const profile = Profile();
        uint32_t size = 0;
        uint8_t* const block = profile != nullptr ? profile->GetGarageBlock(size) : nullptr;
        // The span points straight into the profile's block, so what the garage writes through it
        // changes the profile without a copy step.
        return block != nullptr ? std::span<uint8_t>(block, size) : std::span<uint8_t>{};
    }
    int32_t GetMoney() const override { return Profile() != nullptr ? Profile()->GetMoney() : 0; }
    void SetMoney(int32_t amount) override
    {
        if (PlayerProfile* profile = Profile())
            profile->SetMoney(amount);
    }
    bool IsRewardEarned(int reward) const override
    {
        // What the garage calls earned is the profile's "enabled" flag; "unlocked" is a separate
        // question.
        return Profile() != nullptr && Profile()->IsRewardEnabled(reward);
    }
    bool IsRewardUnlocked(int reward) const override
    {
        return Profile() != nullptr && Profile()->IsRewardUnlocked(reward);
    }
    void SwitchRewardOn(int reward) override
    {
        if (PlayerProfile* profile = Profile())
            profile->SwitchRewardOn(reward);
    }
    void SwitchRewardOff(int reward) override
    {
        if (PlayerProfile* profile = Profile())
            profile->SwitchRewardOff(reward);
    }

private:
    // Looked up on every call, so no pointer is kept that could outlive the service.
    static PlayerProfile* Profile() { return GetService<PlayerProfile>(EService_PlayerProfile); }
};

// A static object, because Install is handed its address and the garage may use it long after
// start-up.
ProfileGarageAccount s_account;
} // namespace

static const StaticRegistration s_registration{[] { GarageAccount::Install(&s_account); }};
