/*
 * Hands out memory blocks from the current loan or from the heap, and returns each to its source
 * on release.
 */
#include "ui/MenuZoneLoan.h"

#include <new>

namespace
{
MenuZoneLoan s_closedLoan;
MenuZoneLoan* s_loan = &s_closedLoan;
constexpr std::align_val_t kBlockAlignment{16};
}

MenuZoneLoan& MenuZoneLoan::Current()
{
    return *s_loan;
}

void MenuZoneLoan::Set(MenuZoneLoan* loan)
{
    s_loan = loan != nullptr ? loan : &s_closedLoan;
}

bool MenuMemoryBlock::Allocate(uint32_t size, bool fromLoan)
{
    Release();
    if (size == 0)
        return true;
    MenuZoneLoan& loan = MenuZoneLoan::Current();
    // An open loan that has no room fails the call; the heap serves only when the loan is closed
    // or not wanted.
    if (fromLoan && loan.IsOpen())
    {
        m_data = static_cast<uint8_t*>(loan.Allocate(size, uint32_t(kBlockAlignment)));
        if (m_data == nullptr)
            return false;
        // Kept per block, so that Release frees through this loan even after Set has changed the
        // current one.
        m_loan = &loan;
        return true;
    }
    m_data = static_cast<uint8_t*>(::operator new(size, kBlockAlignment, std::nothrow));
    return m_data != nullptr;
}

void MenuMemoryBlock::Release()
{
    if (m_data == nullptr)
        return;
    if (m_loan != nullptr)
        m_loan->Free(m_data);
    else
        ::operator delete(m_data, kBlockAlignment);
    m_data = nullptr;
    m_loan = nullptr;
}
