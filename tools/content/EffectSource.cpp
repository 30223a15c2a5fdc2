/*
 * Finds a parameter by exact name; the first match in list order wins.
 */
#include "tools/content/EffectSource.h"

const EffectSourceParameter* EffectSource::FindParameter(std::string_view name) const
{
    for (const EffectSourceParameter& parameter : m_parameters)
        if (parameter.m_name == name)
            return &parameter;
    return nullptr;
}
