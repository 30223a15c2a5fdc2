#pragma once

#include "sound/SoundHandle.h"

#include <cstdint>

class GarageEditor;

/// The garage's till: the price list, paying from the profile's money, and the purchase the
/// confirmation screen asks about. The screens it names are the garage menu's.
class GarageShop
{
public:
    static constexpr int32_t kPriceCount = 35;
    static constexpr int32_t kPrices[kPriceCount] = {0,   100, 5,   40,  20,  300, 100, 150,  200,  500,  1000, 500,
                                                     200, 200, 200, 200, 100, 200, 400, 1000, 1000, 1000, 1000, 15,
                                                     25,  20,  25,  50,  15,  20,  20,  25,   25,   50,   50};
    static constexpr int32_t kRepairPrice = 2;
    static constexpr int32_t kMinRepair = 50;
    static constexpr int32_t kMaxRepair = 200;
    /// Prices in the "Now" garage are this many times the list's.
    static constexpr int32_t kNowFactor = 10;

    /// Purchase types.
    enum EPurchase : int32_t
    {
        EPurchase_None = 0,
        EPurchase_Engine = 1,
        EPurchase_Suspension = 2,
        EPurchase_Accessory = 3,
        EPurchase_NitroRefill = 4,
        EPurchase_Repair = 5,
        EPurchase_Identity = 6,
        EPurchase_Paint = 7,
        EPurchase_Body = 8,
        EPurchase_Ammunition = 9,
    };

    /// What a purchase step asks of the menu.
    enum EOutcome : int32_t
    {
        EOutcome_Confirm = 0,   ///< open "BuyConf"
        EOutcome_Damaged = 1,   ///< open "Damaged"; the purchase is dropped
        EOutcome_NotEnough = 2, ///< go back and open "NotEnou"; nothing bought
        EOutcome_Bought = 3,    ///< paid and carried out
        EOutcome_Nothing = 4,   ///< no purchase waiting
    };

    explicit GarageShop(GarageEditor& editor) : m_editor(editor) {}

    /// The "Now" garage multiplies every price by 10.
    void SetNowGarage(bool now) { m_now = now; }
    bool IsNowGarage() const { return m_now; }

    /// The price of the index: 0 with reward 17 unlocked, reward 6 switched on or in the tutorial;
    /// a repair by the vehicle's damage (× 500, 50-200); else the list's; × 10 in the "Now" garage
    /// (not in the tutorial). 0 for an index outside the list.
    int32_t GetPrice(int32_t index) const;
    /// The purchase sound: bank slot 0, sound 5, at normal pitch and full volume.
    static constexpr int kPurchaseSoundSlot = 0;
    static constexpr int kPurchaseSound = 5;

    /// Takes the price from the money when it is enough and plays the purchase sound on the
    /// garage's own handle; false (nothing taken, silent) otherwise.
    bool Pay(int32_t index);

    /// Asks to buy: the screen to open ("BuyConf", or "Damaged" for an engine, suspension,
    /// accessory, paint or body purchase of a damaged vehicle, which is dropped). On a model whose
    /// engine order is swapped, engine items 2 and 3 trade places.
    EOutcome RequestPurchase(int32_t type, int32_t item, int32_t priceIndex);
    /// "Yes" on the confirmation: pays and carries out the engine, suspension, accessory, nitro,
    /// new-identity and ammunition purchases; repairs, paint and bodies are the garage state's to
    /// carry out once paid.
    EOutcome ConfirmPurchase();
    void DropPurchase();
    int32_t GetPurchaseType() const { return m_type; }
    int32_t GetPurchaseItem() const { return m_item; }
    int32_t GetPurchasePriceIndex() const { return m_priceIndex; }

    /// The screen name of an outcome.
    static const char* ScreenOf(EOutcome outcome);

    /// Entering: gang warfare, when earned and switched on, is switched off until LeaveGarage.
    void EnterGarage();
    void LeaveGarage();

private:
    /// The edited vehicle's damage 0-1 (0 without one).
    float GetDamage() const;

    GarageEditor& m_editor;
    SoundHandle m_purchaseSound;
    bool m_now = false;
    bool m_gangWarfareWasOn = false;
    int32_t m_type = EPurchase_None;
    int32_t m_item = 0;
    int32_t m_priceIndex = -1;
};
