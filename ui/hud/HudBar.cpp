/*
 * Shows a fraction as the width of a sprite, either set directly as a percentage or read from an
 * attached entity on each update. Both ways store m_fraction and end in ApplyWidth. A point entity
 * has no fraction of its own; it is submitted to the HUD screen as a map marker instead. Without a
 * sprite the bar ignores values, entities and updates.
 */
#include "ui/hud/HudBar.h"

#include "core/app/seams/CharacterInterface.h"
#include "ui/hud/HudElementRecord.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlaySet.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/EntityInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The fraction a mission entity shows: a vehicle's condition, a character's health.
float FractionOf(EntityInstance& entity, float keep)
{
    switch (entity.GetTypeId())
    {
    case EEntityTypeId_Vehicle:
    {
        // The instance's world object wraps the vehicle; the body is what the instance links.
        VehicleBody* const vehicle = static_cast<VehicleInstanceSource&>(entity).GetVehicle();
        // Damage counts up from 0, so 0.3 damage shows 0.7; a missing vehicle shows an empty bar.
        return vehicle != nullptr ? std::clamp(1.0f - vehicle->GetDamage(), 0.0f, 1.0f) : 0.0f;
    }
    case EEntityTypeId_Character:
    {
        ActorCharacterSource* const actor = QueryCharacterActor(entity);
        CharacterInterface* const character = actor != nullptr ? actor->GetCharacter() : nullptr;
        return character != nullptr ? std::clamp(character->GetHealth(), 0.0f, 1.0f) : 0.0f;
    }
    case EEntityTypeId_Point:
        return keep;
    default:
        return 0.0f;
    }
}

uint8_t ColourByte(float channel)
{
    return uint8_t(std::clamp(channel * 255.0f, 0.0f, 255.0f));
}
}

HudBar::HudBar(OverlaySet& set, int32_t spriteId, int32_t labelId)
    : m_sprite(set.FindSprite(spriteId)), m_label(set.FindText(labelId))
{
    // ApplyWidth scales this authored width, not the current one, so an emptied bar can grow back.
    if (m_sprite != nullptr)
        m_fullWidth = m_sprite->m_width;
}

void HudBar::ApplyWidth()
{
    if (m_sprite != nullptr)
        m_sprite->m_width = m_fullWidth * m_fraction;
}

void HudBar::SetValues(float percent)
{
    if (m_sprite == nullptr)
        return;
    // NaN would pass through clamp, so it is tested first; 45 percent becomes 0.45.
    m_fraction = std::isnan(percent) ? 0.0f : std::clamp(percent * 0.01f, 0.0f, 1.0f);
    ApplyWidth();
}

void HudBar::Attach(EntityInstance* entity)
{
    if (m_sprite == nullptr)
        return;
    m_entity = entity;
}

bool HudBar::IsAttached() const
{
    return m_sprite != nullptr && m_entity != nullptr && m_entity->GetTypeId() != EEntityTypeId_Point;
}

void HudBar::SubmitPoint(HudScreen& screen, EntityInstance& point)
{
    HudElementRecord record =
        HudElementRecord::Make(EHudElementKind_BarPoint, static_cast<PlacedPointSource&>(point).GetPoint(), 0.0f);
    for (size_t k = 0; k < 4; ++k)
        record.m_icon.m_colour.m_rgba[k] = ColourByte(m_sprite->m_colour[k]);
    record.m_icon.m_colour.m_given = 1;
    if (m_label != nullptr)
    {
        // The map page shows wide text; the label's argument is plain narrow text.
        const char* const text = m_label->Argument(0).GetText();
        // At most 63 characters fit before the terminator. The unsigned cast keeps bytes above 127
        // from being sign-extended into other characters.
        size_t i = 0;
        for (; i + 1 < std::size(m_labelText) && text[i] != '\0'; ++i)
            m_labelText[i] = char16_t(uint8_t(text[i]));
        m_labelText[i] = u'\0';
        // The record carries a pointer, so the text sits in a member that outlasts this call.
        record.m_label = m_labelText;
    }
    screen.SubmitElement(record);
}

void HudBar::UpdateFromEntity(HudScreen* screen)
{
    if (m_entity == nullptr || m_sprite == nullptr)
        return;
    if (m_entity->GetTypeId() == EEntityTypeId_Point && screen != nullptr)
        SubmitPoint(*screen, *m_entity);
    // A point keeps the fraction it had, so SetValues still decides its width; for other entities
    // this overwrites it.
    m_fraction = FractionOf(*m_entity, m_fraction);
    ApplyWidth();
}
