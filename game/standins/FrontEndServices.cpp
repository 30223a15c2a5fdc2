#include "game/standins/FrontEndServices.h"

#include "core/files/ConfigTokenizerFiles.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"

#include <cstring>

bool InputActionMap::ParseBindingFile(int /*domain*/, const char* path)
{
    ConfigFileSlots* const slots = GetConfigFileSlots();
    if (slots == nullptr)
        return false;
    const int slot = slots->Open(path);
    if (slot < 0)
        return false;
    slots->Close(slot);
    return true;
}

void InputActionMap::SetBindingTable(const uint8_t* table)
{
    std::memcpy(m_table, table, kBindingTableSize);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<AutosaveTrigger>, EService_AutosaveTrigger);
    RegisterService(&CreateOnHeap<MusicControl>, EService_MusicControl);
    RegisterService(&CreateOnHeap<InputActionMap>, EService_InputActionMap);
    RegisterService(&CreateOnHeap<KeyMappingScreen>, EService_KeyMappingScreen);
    RegisterService(&CreateOnHeap<FrontendActionFlags>, EService_FrontendActionFlags);
}};
