#pragma once
// The binding record of an action in whichever domain holds it.
#include "control/input/InputBindingTable.h"

#include <gtest/gtest.h>

/// The action's record in the table; a test failure (and the first record) when no domain has it.
inline const InputBindingRecord& BindingRecordOf(const InputBindingTable& table, int action)
{
    for (int domain = 0; domain < EInputDomain_Count; ++domain)
        if (kInputDomainRanges[domain].HasRecord(action))
            return table.DomainRecords(domain)[action - kInputDomainRanges[domain].m_firstId];
    ADD_FAILURE() << "no record for " << action;
    return table.DomainRecords(0)[0];
}
