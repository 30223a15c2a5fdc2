#pragma once

#include "core/memory/BufferAllocator.h"

#include <cstdint>

/// The city streamer's lent zone memory as the menus borrow it. The loan is open only while the
/// garage holds it; an in-game menu's storage comes from it while it is open, else from the heap.
/// Until the streamer lends memory, the default loan is never open and lends nothing.
class MenuZoneLoan : public BufferAllocator
{
public:
    /// Whether the zone memory is on loan just now.
    virtual bool IsOpen() const { return false; }
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        (void)size, (void)alignment;
        return nullptr;
    }
    void Free(void* pointer) override { (void)pointer; }

    /// The loan the menus borrow from (never null); Set with null puts the default back.
    static MenuZoneLoan& Current();
    static void Set(MenuZoneLoan* loan);
};

/// A block of memory for menu objects, remembering where it came from so that it goes back there.
class MenuMemoryBlock
{
public:
    MenuMemoryBlock() = default;
    ~MenuMemoryBlock() { Release(); }
    MenuMemoryBlock(const MenuMemoryBlock&) = delete;
    MenuMemoryBlock& operator=(const MenuMemoryBlock&) = delete;

    /// `size` bytes (none for 0) from the loan when `fromLoan` and the loan is open, else the heap;
    /// false when none could be had.
    bool Allocate(uint32_t size, bool fromLoan);
    void Release();
    uint8_t* Data() const { return m_data; }
    bool FromLoan() const { return m_loan != nullptr; }

private:
    uint8_t* m_data = nullptr;
    MenuZoneLoan* m_loan = nullptr;
};
