#pragma once

#include "control/camera/CameraEffect.h"
#include "control/camera/ScreenFadeOut.h"
#include "control/camera/ScreenQuad.h"
#include "core/app/views/ViewportUpdaterRenderer.h"
#include "core/maths/FixedVector.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "core/time/TickEntry.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

/// The full-screen camera effects (fades and flashes) of play, in four slots. Effects are kept in
/// the order they were added: the newest updates and draws last, on top. World-step effects advance
/// once per world step (RemoveFinishedEffects), real-time effects with the manager's own 120 Hz
/// entry of the main Ticker, so they keep running while the world is paused or frozen. Every
/// active effect draws into the screen view of the ViewportUpdater (service 128). Service 161, made
/// by the in-game root; main thread only.
class CameraEffectManager : public TickEntry, public EventListener, private ViewDrawHook
{
public:
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kNoSlot = kSlotCount;   ///< the end of the free chain
    static constexpr float kTickRate = 120.0f;         ///< real-time effect updates per second

    /// Every slot free, chained 0 → 1 → 2 → 3 → none.
    CameraEffectManager();
    /// Takes the hook and the entry out and destroys the active effects.
    ~CameraEffectManager() override;
    CameraEffectManager(const CameraEffectManager&) = delete;
    CameraEffectManager& operator=(const CameraEffectManager&) = delete;

    /// Subscribes to the event dispatcher, adds the 120 Hz entry to the main Ticker (service 14) and
    /// the draw hook to the ViewportUpdater (service 128), each when it exists.
    virtual void Start();
    /// Counts the open scripted scenes ("igcs_enter"/"igcs_leave") and in-game menus
    /// ("ingamemenu_enter"/"ingamemenu_leave"): the effects draw under the HUD while one is open.
    void OnEvent(const char* name, const char* argument) override;
    int32_t GetSuspensionCount() const { return m_suspensionCount; }

    /// A free slot taken off the chain, or null when all four are in use.
    void* AllocateSlot();
    /// Copies the effect into a free slot and puts it last among the active effects. Unless
    /// `keepExisting`, every active effect is cleared first. Null (nothing added) when no slot is
    /// free.
    template <typename Effect>
    Effect* AddEffect(const Effect& record, bool keepExisting, ECameraEffectKind kind);
    /// A fade to a colour, added as AddEffect adds any effect; null when no slot is free.
    ScreenFadeOut* AddFadeOut(const ScreenFadeOut& record, bool keepExisting, ECameraEffectKind kind);
    /// Destroys every active effect and frees its slot.
    void ClearEffects();
    /// Once per world step: updates every world-step effect in order and releases those that end.
    void RemoveFinishedEffects();

    /// The 120 Hz update of the real-time effects.
    void Fire() override;
    /// Whether the effects draw: set by the in-game view together with its own drawing.
    void SetDrawEnabled(bool enabled) { m_drawEnabled = enabled; }
    bool IsDrawEnabled() const { return m_drawEnabled; }

    uint32_t GetActiveCount() const { return m_active.Count(); }
    /// The active effect at a position in update order, or null.
    CameraEffect* GetActiveEffect(uint32_t index) const;
    ScreenQuad& GetQuad() { return m_quad; }

private:
    struct ActiveEffect
    {
        CameraEffect* m_effect;
        ECameraEffectKind m_kind;
    };
    struct alignas(std::max_align_t) Slot
    {
        unsigned char m_bytes[CameraEffect::kMaxBytes];
    };

    void Activate(CameraEffect* effect, ECameraEffectKind kind);
    /// Updates every effect of the kind; releases those whose update answers false.
    void UpdateEffects(ECameraEffectKind kind);
    /// Destroys the effect and puts its slot back at the head of the chain.
    void Release(CameraEffect* effect);
    uint32_t SlotIndex(const void* address) const;
    void Draw(RenderView* view) override;

    Slot m_slots[kSlotCount];
    uint32_t m_freeHead = 0;
    FixedVector<ActiveEffect, kSlotCount> m_active;
    ScreenQuad m_quad;
    bool m_hooked = false;
    bool m_subscribed = false;
    int32_t m_suspensionCount = 0;
    bool m_drawEnabled = true;
};

TAMSOL_SERVICE_TYPE(EService_CameraEffectManager, CameraEffectManager);

template <typename Effect>
Effect* CameraEffectManager::AddEffect(const Effect& record, bool keepExisting, ECameraEffectKind kind)
{
    static_assert(std::is_base_of_v<CameraEffect, Effect>, "only camera effects play in the slots");
    static_assert(sizeof(Effect) <= CameraEffect::kMaxBytes, "a camera effect fits its slot");
    static_assert(alignof(Effect) <= alignof(Slot), "a camera effect fits its slot");
    if (!keepExisting)
        ClearEffects();
    void* const slot = AllocateSlot();
    if (slot == nullptr)
        return nullptr;
    Effect* const effect = new (slot) Effect(record);
    Activate(effect, kind);
    return effect;
}
