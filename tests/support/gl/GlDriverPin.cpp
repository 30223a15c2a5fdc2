#include "tests/support/gl/GlDriverPin.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace
{
int CollectDriver(dl_phdr_info* info, size_t /*size*/, void* data)
{
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (name.find("_dri.so") != std::string::npos)
    {
        static_cast<std::vector<std::string>*>(data)->push_back(name);
    }
    return 0;
}
} // namespace

void KeepDisplayConnected()
{
    // Opened once and never closed: the connection ends with the process.
    static Display* const s_display = XOpenDisplay(nullptr);
    (void)s_display;
}

void KeepGlDriverLoaded()
{
    KeepDisplayConnected();
    std::vector<std::string> drivers;
    dl_iterate_phdr(&CollectDriver, &drivers);
    for (const std::string& driver : drivers)
    {
        // Loaded already: this only marks the module never to be unloaded.
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}
