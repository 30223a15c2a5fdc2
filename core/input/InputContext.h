#pragma once

#include "core/maths/FixedPairMap.h"
#include "core/maths/FixedVector.h"

#include <cstdint>

class InputBindingObject;
class InputDescriber;

/// A set of actions, each bound to a button, an axis or an action state another service keeps,
/// with queries by action id. Made by object type (pooled), filled by its describer at Init; its
/// owner updates it once per step and deletes it with DeleteObject, which deletes the describer
/// and every binding it made.
class InputContext
{
public:
    static constexpr uint32_t kMaxBindings = 16;

    InputContext() = default;
    virtual ~InputContext();
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;

    /// Whether the action's value is not 0; false for an action not bound here.
    virtual bool IsActionActive(int action);
    /// For an object binding, whether it was active when the last update began; for a source
    /// binding, whether it is active now.
    virtual bool WasActionActive(int action);
    /// The action's value; 0 for an action not bound here.
    virtual float GetActionValue(int action);
    /// Whether the action's binding reads an analogue value; false for an action not bound here.
    bool IsActionAnalogue(int action);
    virtual int GetDomain();
    /// Records the activity of each object binding, then updates it; then updates the value and
    /// source bindings.
    virtual void Update();
    /// Stores the domain, makes the describer of the given object type, lets it bind the actions
    /// and updates once.
    virtual void Init(int domain, int describerType);
    virtual void BindValue(InputBindingObject* binding, int action);
    /// Makes an axis binding owned by the context and binds its value to the action.
    virtual void AddAxisBinding(int action, uint32_t axis, int player);
    virtual void BindObject(InputBindingObject* binding, int action);
    /// Makes a button binding owned by the context and binds it as an object to the action.
    virtual void AddButtonBinding(int action, uint32_t code, int player);
    /// Binds the action to the state the source service keeps for it.
    virtual void AddSourceBinding(int action);
    virtual void SetSourceService(int serviceId);

private:
    /// An object binding and whether it was active when the last update began.
    struct ObjectEntry
    {
        InputBindingObject* m_binding = nullptr;
        bool m_wasActive = false;
    };

    int m_domain = 0;
    InputDescriber* m_describer = nullptr;
    FixedPairMap<int, ObjectEntry, kMaxBindings> m_objectBindings;
    FixedPairMap<int, InputBindingObject*, kMaxBindings> m_valueBindings;
    FixedPairMap<int, InputBindingObject*, kMaxBindings> m_sourceBindings;
    FixedVector<InputBindingObject*, kMaxBindings> m_buttons;   ///< made here, deleted with the context
    FixedVector<InputBindingObject*, kMaxBindings> m_axes;      ///< made here, deleted with the context
    FixedVector<InputBindingObject*, kMaxBindings> m_sources;   ///< made here, deleted with the context
    int m_sourceService = -1;
};

/// Deletes every binding object the vector holds and empties it.
void DeleteBindingObjects(FixedVector<InputBindingObject*, InputContext::kMaxBindings>& bindings);
