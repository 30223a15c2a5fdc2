/*
 * Shows a number in a text item as two integers, whole part and hundredths. The number is either
 * set directly or measured on Update as the distance between two attached entities.
 */
#include "ui/hud/HudNumericDisplay.h"

#include "core/maths/PositionedObject.h"
#include "ui/hud/OverlaySet.h"
#include "world/EntityInstance.h"

#include <cmath>

HudNumericDisplay::HudNumericDisplay(OverlaySet& set) : m_text(set.FindText(kTextId))
{
    if (m_text != nullptr)
        m_text->Argument(0).SetText("");
}

void HudNumericDisplay::Show()
{
    if (m_text == nullptr)
        return;
    // Truncation splits 12.5 into 12 and 50; further decimals are cut, not rounded.
    const float whole = std::trunc(m_value);
    m_text->Argument(1).SetNumber(int32_t(whole));
    m_text->Argument(2).SetNumber(int32_t((m_value - whole) * 100.0f));
}

void HudNumericDisplay::SetValue(float value)
{
    if (m_text == nullptr)
        return;
    // Input is in hundredths and loses its sign: -1250 becomes 12.5. With a pair attached, the
    // next successful Update overwrites it.
    m_value = std::fabs(value * 0.01f);
    Show();
}

void HudNumericDisplay::Attach(EntityInstance* a, EntityInstance* b)
{
    m_entityA = a;
    m_entityB = b;
    Update();
}

// The last value stays in the text, since only the entities are cleared.
void HudNumericDisplay::Detach()
{
    m_entityA = nullptr;
    m_entityB = nullptr;
}

bool HudNumericDisplay::IsAttached() const
{
    return m_entityA != nullptr && m_entityB != nullptr && m_text != nullptr;
}

void HudNumericDisplay::Update()
{
    if (m_entityA == nullptr || m_entityB == nullptr || m_text == nullptr)
        return;
    PositionedObject* const a = QueryPositioned(*m_entityA);
    PositionedObject* const b = QueryPositioned(*m_entityB);
    if (a == nullptr || b == nullptr)
        return;
    Vector4 pa;
    Vector4 pb;
    a->GetPosition(pa);
    b->GetPosition(pb);
    const float dx = pa.x - pb.x;
    const float dy = pa.y - pb.y;
    const float dz = pa.z - pb.z;
    // Distance is not scaled as in SetValue: offsets 3, 4, 0 show 5 and 0.
    m_value = std::sqrt(dx * dx + dy * dy + dz * dz);
    Show();
}
