/*
 * Keeps the reverb asked for apart from the one last sent. Set and RestoreDefault change only the
 * request, and Update sends it at counter 0 if the two differ, so of several requests in between
 * only the last goes out. LoadDefault makes both alike and sends at once.
 */
#include "sound/game/SoundEnvironment.h"

#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"

#include <cstring>

namespace
{
constexpr uint32_t kDefaultEnvironmentField = 68;
constexpr uint32_t kBlockBytes = 16;
} // namespace

void SoundEnvironment::LoadDefault(const GameSoundData& data)
{
    m_default = Setting{};
    const uint32_t offset = data.IsPresent() ? data.Word(kDefaultEnvironmentField) : 0;
    // The offset is checked first so that the subtraction cannot wrap; 100 bytes with the block at
    // 90 leave 10 of the 16 needed, and the default stays none.
    if (offset != 0 && offset <= data.GetSize() && data.GetSize() - offset >= kBlockBytes)
    {
        const uint8_t* const block = data.GetImage() + offset;
        std::memcpy(&m_default.m_preset, block, 4);
        std::memcpy(m_default.m_values, block + 4, 12);
    }
    m_applied = m_default;
    m_requested = m_default;
    Send(m_applied);
}

void SoundEnvironment::Set(int32_t preset, float value0, float value1, float value2)
{
    m_requested = Setting{preset, {value0, value1, value2}};
}

void SoundEnvironment::Update(const Vector4& /*listener*/, int counter)
{
    if (counter != 0 || m_requested == m_applied)
        return;
    m_applied = m_requested;
    Send(m_applied);
}

void SoundEnvironment::Disable()
{
    if (m_applied.m_preset == -1)
        return;
    // m_requested is left alone, so a differing request is sent again at the next counter 0.
    m_applied = Setting{};
    Send(m_applied);
}

void SoundEnvironment::Shutdown()
{
    Send(Setting{});
}

void SoundEnvironment::Send(const Setting& setting)
{
    SoundSystem* const sound = m_sound != nullptr ? m_sound : GetService<SoundSystem>(EService_SoundSystem);
    if (sound != nullptr)
        (void)sound->SetEnvironment(setting.m_preset, setting.m_values[0], setting.m_values[1], setting.m_values[2]);
}
