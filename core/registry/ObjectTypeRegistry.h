#pragma once

#include "core/registry/FactoryTable.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"

/// The creators of the data-driven object types, by type number (0-335). Every file that defines
/// such a type registers its creator from its static registration routine (StaticRegistration.h).
/// Objects made here belong to the caller, who releases them with DeleteObject.
class ObjectTypeRegistry
{
public:
    using Table = FactoryTable<kObjectTypeCount>;

    static Table& Instance();
};

/// Stores the creator of a type number; a later registration of the same number replaces it.
/// False (nothing stored) for a number outside 0-335 (EObjectType_None included) or a null creator.
bool RegisterObjectType(ObjectCreator creator, int typeNumber);

/// A new object of the type; null when the creator fails, or when the number has no creator
/// (EObjectType_None never has one).
void* CreateObjectOfType(int typeNumber);

/// CreateObjectOfType as the interface type T the number's creator answers.
template <typename T>
T* CreateObjectOfType(int typeNumber)
{
    return static_cast<T*>(CreateObjectOfType(typeNumber));
}
