// The garage state's answers to the garage menu's "ve_stat_" queries.
#include "game/ingame/GarageState.h"

#include "core/registry/ServiceRegistry.h"
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFelony.h"
#include "game/garage/GarageStatsBars.h"
#include "game/ingame/GarageStateSupport.h"
#include "ui/GuiQueryChannel.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/resident/TextTableSlots.h"

#include <algorithm>
#include <cmath>

using namespace GarageStateSupport;

namespace
{
// About 100 / 255, which maps a channel of 0 to 255 onto 0 to 100.
constexpr float kColourPercent = 0.39215687f;

float Percent(float share)
{
    // The finite test has to come before the clamp, which would let a NaN through. Infinity also
    // becomes 0 rather than a full bar; a share of 0.5 gives 50 and one of 1.3 gives 100.
    return std::clamp(std::isfinite(share) ? share : 0.0f, 0.0f, 1.0f) * 100.0f;
}
} // namespace

// ---- Queries -----------------------------------------------------------------------------------

float GarageState::StatsBar(const char* name) const
{
    const GarageEditor& editor = GarageEditor::Get();
    VehicleBody* const vehicle = editor.GetVehicle();
    // Without an edited vehicle every bar reads empty, the colour channels included.
    if (vehicle == nullptr)
        return 0.0f;
    if (Is(name, "handling"))
        return Percent(GarageStatsBars::Handling(editor));
    if (Is(name, "speed"))
        return Percent(GarageStatsBars::Speed(editor));
    if (Is(name, "accel"))
        return Percent(GarageStatsBars::Acceleration(editor));
    for (int channel = 0; channel < 3; ++channel)
    {
        static constexpr const char* kChannels[3] = {"red", "green", "blue"};
        // Truncated to a whole percent: a channel at 128 comes to 50.196 and shows 50, one at 255
        // shows 100.
        if (Is(name, kChannels[channel]))
            return std::clamp(std::trunc(float(editor.GetColourChannel(channel)) * kColourPercent), 0.0f, 100.0f);
    }
    if (Is(name, "felony"))
    {
        const GarageFelony* const police = GarageFelony::Get();
        return Percent(police != nullptr ? police->GetFelony(*vehicle) : 0.0f);
    }
    // The bar shows what is left, not what is lost: damage of 0.25 gives 75.
    if (Is(name, "damage"))
        return Percent(1.0f - vehicle->GetDamage());
    if (Is(name, "nitro"))
        return Percent(GarageStatsBars::Nitro(const_cast<GarageEditor&>(editor).GetSetup().GetBoostTime(),
                                              GarageEditor::GetNitroFactor()));
    // An unknown bar name is still answered, with 0, whereas the other prefixed groups in OnQuery
    // stay silent on a negative state.
    return 0.0f;
}

// Walks one chain of exact names and prefixes in which the first match wins, and only a name that
// matches nothing reaches the pages. A prefixed name its helper doesn't know ends in its branch
// unanswered. "cat" counts as a prefix only when a digit follows, so other names starting with it
// go on down the chain.
void GarageState::OnQuery(const char* name, const char* argument)
{
    GarageEditor& editor = GarageEditor::Get();
    VehicleBody* const edited = editor.GetVehicle();
    VehicleBody* const preview = editor.GetPreviewVehicle();
    if (Is(name, "val_credit"))
    {
        const GarageAccount* const account = GarageAccount::Get();
        AnswerInt(account != nullptr ? account->GetMoney() : 0);
    }
    else if (Is(name, "exit"))
        AnswerState(kEnabled);
    else if (Is(name, "save"))
        AnswerState(preview != nullptr || edited != nullptr ? kEnabled : kDisabled);
    else if (Is(name, "testrun"))
    {
        // The car on the turntable must already be the selected model, so the test run stays
        // disabled while an earlier choice is still showing. Only the model ids are compared, so a
        // different body variant doesn't matter. Damage of 1 or more also rules it out.
        const bool ready = GarageData::HasFeature(GarageData::kFeatureTestRun) && preview != nullptr &&
                           edited != nullptr && ModelIdOf(preview) == GarageSlots::ModelId(m_selection) &&
                           edited->GetDamage() < 1.0f;
        AnswerState(ready ? kEnabled : kDisabled);
    }
    else if (Is(name, "buyparts"))
    {
        // Besides the garage's features and an edited vehicle, a single kind of thing to buy is
        // enough.
        const bool any = GarageData::HasFeature(GarageData::kFeatureBodywork | GarageData::kFeaturePerformance |
                                                GarageData::kFeatureAccessories | GarageData::kFeaturePaint) &&
                         edited != nullptr &&
                         (editor.HasCustomBodies() || editor.CanPaint() || editor.HasPerformanceToBuy() ||
                          editor.HasAccessoriesToBuy());
        AnswerState(any ? kEnabled : kDisabled);
    }
    else if (Is(name, "repair"))
        AnswerState(GarageData::HasFeature(GarageData::kFeatureRepair) && edited != nullptr &&
                            edited->GetDamage() != 0.0f
                        ? kEnabled
                        : kDisabled);
    else if (Is(name, "maskid"))
    {
        // With no felony service or no edited vehicle the felony counts as 0, which disables the
        // entry.
        const GarageFelony* const police = GarageFelony::Get();
        const float felony = police != nullptr && edited != nullptr ? police->GetFelony(*edited) : 0.0f;
        AnswerState(GarageData::HasFeature(GarageData::kFeatureMaskId) && felony > 0.0f ? kEnabled : kDisabled);
    }
    else if (After(name, "dialog_title_") != nullptr)
        AnswerState(Is(m_pending, "ve_exit") ? 0 : Is(m_pending, "ve_testrun") ? 1 : 2);
    else if (const char* bar = After(name, "progress_"))
        AnswerFloat(StatsBar(bar));
    else if (const char* selection = After(name, "vsel_"))
    {
        if (const int32_t state = SelectionQuery(selection); state >= 0)
            AnswerState(state);
    }
    else if (const char* icon = After(name, "cat"); icon != nullptr && icon[0] >= '0' && icon[0] <= '9')
        AnswerState(CategoryIcon(icon[0] - '0'));
    else if (Is(name, "txt_vehname"))
    {
        const TextTableSlots* const texts = GetService<TextTableSlots>(EService_TextTableSlots);
        // Model 98 still uses its own text while 99 falls back to text 100. The id is worked out
        // even for kNoSelection, but the test below then keeps any text from being sent.
        const uint32_t id = GarageSlots::ModelId(m_selection);
        if (GuiQueryChannel* channel = Channel(); channel != nullptr && texts != nullptr && m_selection != kNoSelection)
            channel->SetText(texts->GetText(kModelNameTable, id > kLastNamedModel ? kUnnamedModelText : id));
    }
    else if (const char* body = After(name, "custombody"))
    {
        // The underscore after the prefix is optional: "custombody_x" and "custombodyx" both ask
        // BodyworkQuery for "x".
        if (const int32_t state = BodyworkQuery(body[0] == '_' ? body + 1 : body, ""); state >= 0)
            AnswerState(state);
    }
    else if (After(name, "tut_") != nullptr)
    {
        // Unlike the other helpers, TutorialQuery gets the full name with its "tut_" prefix, so
        // its comparisons must include it.
        if (const int32_t state = TutorialQuery(name, argument); state >= 0)
            AnswerState(state);
    }
    else if (Is(name, "buy_price"))
        AnswerInt(m_shop.GetPrice(m_shop.GetPurchasePriceIndex()));
    else if (const char* teleport = After(name, "tel_"))
    {
        // TeleportQuery gives -1 for a name that is no destination, and then nothing is sent.
        if (const int32_t state = TeleportQuery(teleport); state >= 0)
            AnswerState(state);
    }
    else
        ApplyPageReply(m_pages.OnQuery(name, ""));
}
