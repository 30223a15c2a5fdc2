/*
 * Builds smoothed camera axes from pairs of keys and binds them, with one never-pressed button, to
 * the camera actions of an InputContext. Describe walks kAxisRows and gives each axis its own copy
 * of a KeyPairAxis; updating an axis re-reads both keys from the input service, takes their
 * difference and eases the current value towards it. The describer owns these objects through
 * m_axes and m_buttons and deletes them in its destructor, while the context is handed the same
 * pointers.
 */
#include "core/input/CameraMoveInputDescriber.h"

#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/input/InputService.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <cmath>

namespace
{
/// Distance from the target within which a smoothed axis snaps onto it.
constexpr float kSnapDistance = 0.01f;

/// One smoothed axis: its action, its two keys (scan codes: the first reads negative, the second
/// positive) and its rates (shares of the remaining distance per update).
struct AxisRow
{
    int m_action;
    uint32_t m_firstKey;
    uint32_t m_secondKey;
    float m_riseRate;
    float m_fallRate;
};

constexpr uint32_t kKeypad1 = 79, kKeypad2 = 80, kKeypad3 = 81, kKeypad4 = 75, kKeypad6 = 77;
constexpr uint32_t kKeypad7 = 71, kKeypad8 = 72, kKeypad9 = 73, kKeypadMinus = 74, kKeypadPlus = 78;
constexpr uint32_t kLeftBracket = 26, kRightBracket = 27;

/// In the order their axes are made; the last one is bound after the unpressed button.
constexpr AxisRow kAxisRows[] = {
    {EInputAction_Camera_Move_LeftRight, kKeypad4, kKeypad6, 0.005f, 0.05f},
    {EInputAction_Camera_Move_UpDown, kKeypadMinus, kKeypadPlus, 0.01f, 0.05f},
    {EInputAction_Camera_Move_BackForward, kKeypad8, kKeypad2, 0.005f, 0.05f},
    {EInputAction_Camera_Rotate_LeftRight, kKeypad7, kKeypad9, 0.01f, 0.05f},
    {EInputAction_Camera_Rotate_UpDown, kKeypad1, kKeypad3, 0.01f, 0.05f},
    {EInputAction_Camera_Rotate_Z, kLeftBracket, kRightBracket, 0.005f, 0.05f},
};
// Describe uses this as the end of its first loop and the start of its second, so changing it
// moves the button's place without dropping or doubling a row.
constexpr size_t kRowsBeforeButton = 5;
constexpr size_t kRowCount = std::size(kAxisRows);

void DeleteAll(FixedVector<InputBindingObject*, 16>& bindings)
{
    for (InputBindingObject* binding : bindings)
        delete binding;
    // Emptied as well, so that no pointer to a deleted binding stays in the list.
    while (!bindings.IsEmpty())
        bindings.Erase(bindings.begin());
}
}  // namespace

KeyInput::KeyInput(uint32_t code, int player) : m_code(code), m_player(player)
{
    Read();
}

void KeyInput::Read()
{
    // Looked up on each read; without an input service the key reads as 0, at rest.
    const InputService* input = GetService<InputService>(EService_InputService);
    m_value = input != nullptr ? input->GetValue(m_player, m_code) : 0.0f;
}

void KeyPairAxis::Update()
{
    m_first.Read();
    m_second.Read();
    // Two keys with equal values cancel out: 1 - 1 leaves the axis target at 0.
    m_difference = m_second.m_value - m_first.m_value;
}

// The start value is the pair's stored difference, not a fresh one. Describe passes pairs that
// were never updated, so its axes start at 0 even when a key is already held.
SmoothedKeyAxis::SmoothedKeyAxis(const KeyPairAxis& pair, float riseRate, float fallRate)
    : m_pair(pair), m_riseRate(riseRate), m_fallRate(fallRate), m_current(pair.m_difference)
{
}

void SmoothedKeyAxis::Update()
{
    m_pair.Update();
    const float target = m_pair.m_difference;
    // Growing in magnitude (or starting from rest) is slow; easing off or reversing is quick.
    const bool grows = m_current == 0.0f || (m_current > 0.0f && target >= m_current) ||
                       (m_current < 0.0f && target < m_current);
    // With a rise rate of 0.005, a key reading 1 moves the value from 0 to 0.005 in the first
    // update. On release, a fall rate of 0.05 takes 0.5 to 0.475. A reversal uses the fall rate
    // until the value crosses zero, then the rise rate.
    m_current += (target - m_current) * (grows ? m_riseRate : m_fallRate);
    // Each step covers only a share of the distance left, so without the snap the value would
    // creep towards the target, and a released axis would linger near 0.
    if (std::fabs(m_current - target) < kSnapDistance)
        m_current = target;
}

CameraMoveInputDescriber::~CameraMoveInputDescriber()
{
    DeleteAll(m_axes);
    DeleteAll(m_buttons);
}

void CameraMoveInputDescriber::Describe(InputContext* context, int player)
{
    KeyPairAxis pairs[kRowCount] = {
        {KeyInput(kAxisRows[0].m_firstKey, player), KeyInput(kAxisRows[0].m_secondKey, player)},
        {KeyInput(kAxisRows[1].m_firstKey, player), KeyInput(kAxisRows[1].m_secondKey, player)},
        {KeyInput(kAxisRows[2].m_firstKey, player), KeyInput(kAxisRows[2].m_secondKey, player)},
        {KeyInput(kAxisRows[3].m_firstKey, player), KeyInput(kAxisRows[3].m_secondKey, player)},
        {KeyInput(kAxisRows[4].m_firstKey, player), KeyInput(kAxisRows[4].m_secondKey, player)},
        {KeyInput(kAxisRows[5].m_firstKey, player), KeyInput(kAxisRows[5].m_secondKey, player)},
    };
    const auto bindAxis = [&](size_t row) {
        // A full allocator leaves the action unbound, reading 0, rather than binding nothing at all.
        SmoothedKeyAxis* axis = MakeBindingObject<SmoothedKeyAxis>(pairs[row], kAxisRows[row].m_riseRate,
                                                                   kAxisRows[row].m_fallRate);
        // An axis is bound only once m_axes holds it, so each bound axis has an owner. Otherwise
        // it is deleted here, which does nothing for null.
        if (axis == nullptr || !m_axes.PushBack(axis))
        {
            delete axis;
            return;
        }
        context->BindValue(axis, kAxisRows[row].m_action);
    };
    for (size_t row = 0; row < kRowsBeforeButton; ++row)
        bindAxis(row);
    // The button follows the same ownership rule: it is bound only after m_buttons has taken it.
    UnpressedButton* button = MakeBindingObject<UnpressedButton>();
    if (button != nullptr && m_buttons.PushBack(button))
        context->BindObject(button, EInputAction_Camera_SecondSpeed);
    else
        delete button;
    for (size_t row = kRowsBeforeButton; row < kRowCount; ++row)
        bindAxis(row);
}

InputContext* CreateCameraInputContext(int player)
{
    InputContext* context = CreateObjectOfType<InputContext>(EObjectType_InputContext);
    if (context != nullptr)
        context->Init(player, EObjectType_CameraMoveInputDescriber);
    return context;
}

static const StaticRegistration s_registration{[] {
    // Both calls name the same pool, the one the creator makes describers in. The type id
    // registered here is the one CreateCameraInputContext hands to Init.
    DeclarePooledType<CameraMoveInputDescriber>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<CameraMoveInputDescriber, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_CameraMoveInputDescriber);
}};
