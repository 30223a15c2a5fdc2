/*
 * Button and axis bindings copy their value out of the input service on Update and hold it until
 * the next one, while a source binding looks straight through to a state kept elsewhere, which
 * must outlive it.
 */
#include "core/input/InputBindingObject.h"

#include "core/input/InputBinding.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/SmallBlockAllocator.h"

void* InputBindingObject::operator new(size_t size, const std::nothrow_t&) noexcept
{
    // Being noexcept, a null block makes the new expression give null without running the
    // constructor.
    return SmallBlockAllocator::Instance().Allocate(size);
}

void InputBindingObject::operator delete(void* block) noexcept
{
    SmallBlockAllocator::Instance().Free(block);
}

void InputButtonBinding::Update()
{
    const InputService* input = GetService<InputService>(EService_InputService);
    // Without the service the value drops to 0 instead of keeping its last reading.
    m_value = input != nullptr ? input->GetValue(m_player, m_code) : 0.0f;
}

void InputAxisBinding::Update()
{
    const InputService* input = GetService<InputService>(EService_InputService);
    m_value = input != nullptr ? input->GetAxis(m_player, m_axis) : 0.0f;
}

float InputSourceBinding::Value() const
{
    return m_state != nullptr ? m_state->m_value : 0.0f;
}

bool InputSourceBinding::IsActive() const
{
    return m_state != nullptr && m_state->IsActive();
}

bool InputSourceBinding::IsAnalogue() const
{
    return m_state != nullptr && m_state->m_analogue;
}
