/*
 * Answers queries by action id through three maps of binding objects: by value, by object and by
 * source. Init makes the describer, which calls back into the binding methods, and then runs the
 * first Update. The three vectors own the bindings made by the Add methods, while the maps only
 * point at them. A binding passed straight to BindValue or BindObject is not deleted here, so its
 * maker must keep it alive while it is bound.
 */
#include "core/input/InputContext.h"

#include "core/registry/DeleteObject.h"
#include "core/input/InputActionSource.h"
#include "core/input/InputBindingObject.h"
#include "core/input/InputDescriber.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

void DeleteBindingObjects(FixedVector<InputBindingObject*, InputContext::kMaxBindings>& bindings)
{
    for (InputBindingObject* binding : bindings)
        delete binding;
    // Emptying the vector after the deletes leaves no dangling pointers in it, so a second call
    // deletes nothing.
    while (!bindings.IsEmpty())
        bindings.Erase(bindings.begin());
}

InputContext::~InputContext()
{
    DeleteObject(m_describer);
    m_describer = nullptr;
    DeleteBindingObjects(m_buttons);
    DeleteBindingObjects(m_axes);
    DeleteBindingObjects(m_sources);
}

bool InputContext::IsActionActive(int action)
{
    // Tests the value and not the binding's own IsActive, so an axis at -0.5 counts, as does a
    // blocked source state whose value is not 0.
    return GetActionValue(action) != 0.0f;
}

bool InputContext::WasActionActive(int action)
{
    // Value bindings are not looked at, so an action bound only by value gives false.
    if (ObjectEntry* entry = m_objectBindings.Find(action))
        return entry->m_wasActive;
    if (InputBindingObject** binding = m_sourceBindings.Find(action))
        return (*binding)->IsActive();
    return false;
}

bool InputContext::IsActionAnalogue(int action)
{
    if (InputBindingObject** binding = m_valueBindings.Find(action))
        return (*binding)->IsAnalogue();
    if (ObjectEntry* entry = m_objectBindings.Find(action))
        return entry->m_binding->IsAnalogue();
    if (InputBindingObject** binding = m_sourceBindings.Find(action))
        return (*binding)->IsAnalogue();
    return false;
}

float InputContext::GetActionValue(int action)
{
    // The order of the lookups decides which binding answers: a value binding hides an object
    // binding of the same action, and that one hides a source binding.
    if (InputBindingObject** binding = m_valueBindings.Find(action))
        return (*binding)->Value();
    if (ObjectEntry* entry = m_objectBindings.Find(action))
        return entry->m_binding->Value();
    if (InputBindingObject** binding = m_sourceBindings.Find(action))
        return (*binding)->Value();
    return 0.0f;
}

int InputContext::GetDomain()
{
    return m_domain;
}

void InputContext::Update()
{
    for (auto& pair : m_objectBindings)
    {
        // Must be recorded before the binding updates, or the old activity is lost. A button going
        // from 0 to 1 then shows a value of 1 with m_wasActive false, which marks a new press.
        pair.m_value.m_wasActive = pair.m_value.m_binding->IsActive();
        pair.m_value.m_binding->Update();
    }
    for (auto& pair : m_valueBindings)
        pair.m_value->Update();
    for (auto& pair : m_sourceBindings)
        pair.m_value->Update();
}

void InputContext::Init(int domain, int describerType)
{
    m_domain = domain;
    m_describer = CreateObjectOfType<InputDescriber>(describerType);
    if (m_describer != nullptr)
        m_describer->Describe(this, domain);
    // Button and axis bindings start at 0 and need this first reading. A button made by the
    // describer and already held therefore looks newly pressed until the next Update.
    Update();
}

void InputContext::BindValue(InputBindingObject* binding, int action)
{
    if (binding != nullptr)
        m_valueBindings.Set(action, binding);
}

void InputContext::AddAxisBinding(int action, uint32_t axis, int player)
{
    // Checked before the binding is made, so that no object exists without a place in the vector
    // that deletes it.
    if (m_axes.IsFull())
        return;
    InputAxisBinding* binding = MakeBindingObject<InputAxisBinding>(axis, player);
    if (binding == nullptr)
        return;
    m_axes.PushBack(binding);
    BindValue(binding, action);
}

void InputContext::BindObject(InputBindingObject* binding, int action)
{
    // The recorded activity starts from the binding's present one, so a binding that is already
    // active does not look newly pressed before the next Update.
    if (binding != nullptr)
        m_objectBindings.Set(action, ObjectEntry{binding, binding->IsActive()});
}

void InputContext::AddButtonBinding(int action, uint32_t code, int player)
{
    if (m_buttons.IsFull())
        return;
    InputButtonBinding* binding = MakeBindingObject<InputButtonBinding>(code, player);
    if (binding == nullptr)
        return;
    m_buttons.PushBack(binding);
    BindObject(binding, action);
}

void InputContext::AddSourceBinding(int action)
{
    // The source service has to be set before this call, as the state is looked up here once and
    // not again on later updates.
    if (!IsServiceNumber(m_sourceService) || m_sources.IsFull())
        return;
    InputActionSource* source = GetServiceInSlot<InputActionSource>(m_sourceService);
    const InputActionState* state = source != nullptr ? source->GetActionState(action) : nullptr;
    // The action stays unbound when the service or its state is absent, and its queries then fall
    // through to 0 or false.
    if (state == nullptr)
        return;
    InputSourceBinding* binding = MakeBindingObject<InputSourceBinding>(state);
    if (binding == nullptr)
        return;
    m_sources.PushBack(binding);
    m_sourceBindings.Set(action, binding);
}

void InputContext::SetSourceService(int serviceId)
{
    m_sourceService = serviceId;
}

// The declaration and the creator name the same pool and must stay in step.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<InputContext>(EObjectPool_InputContexts);
    RegisterObjectType(&CreateInPool<InputContext, EObjectPool_InputContexts>, EObjectType_InputContext);
}};
