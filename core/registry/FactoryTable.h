#pragma once

/// A creator makes one new object and answers the pointer to the interface by which the object is
/// known, or null when it cannot allocate.
using ObjectCreator = void* (*)();

/// A fixed table of creators, one entry per number; entries start with no creator. Its constructor
/// is constexpr so that a table held in static storage is constant-initialised and usable from any
/// static initialiser, whatever order the translation units run in.
template <int Count>
class FactoryTable
{
public:
    static constexpr int kEntryCount = Count;

    constexpr FactoryTable() = default;

    /// Stores the creator of a number, replacing an earlier one; false (table unchanged) for a number
    /// outside the table or a null creator.
    bool Register(ObjectCreator creator, int number)
    {
        if (!Contains(number) || creator == nullptr)
        {
            return false;
        }
        m_creators[number] = creator;
        return true;
    }

    /// A new object from the number's creator; null when the creator fails, when the number has no
    /// creator or lies outside the table.
    void* Create(int number) const
    {
        if (!HasCreator(number))
        {
            return nullptr;
        }
        return m_creators[number]();
    }

    bool HasCreator(int number) const { return Contains(number) && m_creators[number] != nullptr; }
    /// The number's creator (null for none or outside the table): tests put it back after replacing it.
    ObjectCreator CreatorOf(int number) const { return Contains(number) ? m_creators[number] : nullptr; }
    /// Puts a creator (null too) back in place of another; false outside the table.
    bool Restore(ObjectCreator creator, int number)
    {
        if (!Contains(number))
        {
            return false;
        }
        m_creators[number] = creator;
        return true;
    }

    static constexpr bool Contains(int number) { return number >= 0 && number < Count; }

private:
    ObjectCreator m_creators[Count] = {};
};
