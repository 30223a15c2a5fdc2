#pragma once

#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "tools/content/MenuLayoutWriter.h"
#include "tools/content/MenuSourceReader.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuDrawTarget.h"
#include "ui/MenuInputs.h"
#include "ui/MenuPageController.h"
#include "ui/MenuSoundLoader.h"

#include <functional>
#include <string>
#include <vector>

// Fakes and builders shared by the menu tests.
namespace MenuTest
{
/// Keeps every event posted, and answers the queries it is given.
class EventLog final : public EventListener
{
public:
    void OnEvent(const char* name, const char* argument) override
    {
        (void)argument;
        m_events.push_back(name);
        if (m_onQuery)
            m_onQuery(name);
    }
    int Count(const std::string& name) const
    {
        int count = 0;
        for (const std::string& event : m_events)
            count += event == name ? 1 : 0;
        return count;
    }
    std::vector<std::string> m_events;
    std::function<void(const std::string&)> m_onQuery;
};

/// A quad as drawn.
struct DrawnQuad
{
    uint32_t m_picture;
    MenuRect m_rect;
    MenuUv m_uv;
    MenuColour m_colour;
};

/// Keeps what the menus draw; a text is as wide as 0.01 a character.
class RecordingTarget final : public MenuDrawTarget
{
public:
    void DrawPicture(uint32_t pictureId, const MenuRect& rect, const MenuUv& uv, const MenuColour& colour) override
    {
        m_quads.push_back({pictureId, rect, uv, colour});
    }
    void DrawMovie(const MenuMovieFrame&, const MenuRect& rect, const MenuUv& uv) override
    {
        m_quads.push_back({~0u, rect, uv, MenuColour{}});
    }
    void DrawText(const MenuTextDraw& text) override { m_texts.push_back(text); }
    float MeasureText(const MenuTextDraw& text, int length) override
    {
        const char16_t* wide = text.m_wide != nullptr ? text.m_wide : LookUpText(text.m_table, text.m_textId);
        size_t count = wide != nullptr ? std::char_traits<char16_t>::length(wide) : 0;
        if (length >= 0)
            count = std::min(count, size_t(length));
        return 0.01f * float(count);
    }
    const char16_t* LookUpText(int, uint32_t textId) override
    {
        return textId < m_strings.size() ? m_strings[textId].c_str() : nullptr;
    }
    std::vector<DrawnQuad> m_quads;
    std::vector<MenuTextDraw> m_texts;
    std::vector<std::u16string> m_strings;
};

/// Menu inputs held by the test.
class HeldInputs final : public MenuInputs
{
public:
    bool IsActive(int action) const override { return m_held[Index(action)]; }
    float Value(int action) const override { return m_held[Index(action)] ? m_value : 0.0f; }
    bool IsBlocked(int action) const override { return m_blocked[Index(action)]; }
    void SetBlocked(int action, bool blocked) override { m_blocked[Index(action)] = blocked; }
    void Hold(int action, bool held = true) { m_held[Index(action)] = held; }
    void ReleaseAll()
    {
        for (bool& held : m_held)
            held = false;
    }
    /// What the menu page does after an update: held inputs are marked seen. The inputs' clock
    /// moves on by one update at 120 a second.
    void MarkSeen()
    {
        for (int i = 0; i < kMenuActionCount; ++i)
            m_blocked[i] = m_held[i];
        ++m_updates;
    }
    double GetSeconds() const override { return double(m_updates) / 120.0; }
    float m_value = 1.0f;

private:
    static int Index(int action) { return action - kFirstMenuAction; }
    bool m_held[kMenuActionCount] = {};
    bool m_blocked[kMenuActionCount] = {};
    int64_t m_updates = 0;
};

/// Sounds kept as played; voices stay busy until released.
class RecordingSounds final : public MenuSoundOutput
{
public:
    int Play(int bankSlot, int sound, bool loop) override
    {
        m_played.push_back({bankSlot, sound, loop});
        m_playing.push_back(true);
        return int(m_playing.size()) - 1;
    }
    bool IsPlaying(int voice) const override { return voice >= 0 && m_playing[size_t(voice)]; }
    void Stop(int voice) override { m_playing[size_t(voice)] = false; }
    bool AddBankRef(int bankSlot) override
    {
        if (bankSlot >= m_banksHeld)
            return false;
        ++m_refs;
        return true;
    }
    void ReleaseBankRef(int) override { --m_refs; }
    struct Played
    {
        int m_bank, m_sound;
        bool m_loop;
    };
    std::vector<Played> m_played;
    std::vector<bool> m_playing;
    int m_banksHeld = 1;
    int m_refs = 0;
};

/// The services the menus reach, in the service table for the test's life.
class ServiceScope
{
public:
    ServiceScope()
    {
        ServiceTable[EService_EventDispatcher] = static_cast<EventDispatcher*>(&m_events);
        ServiceTable[EService_JobQueue] = static_cast<JobQueue*>(&m_jobs);
        ServiceTable[EService_GuiQueryChannel] = static_cast<GuiQueryChannel*>(&m_queries);
        ServiceTable[EService_MenuSoundLoader] = static_cast<MenuSoundLoader*>(&m_soundLoader);
        (void)m_events.Subscribe(&m_log);
        m_soundLoader.SetOutput(&m_sounds);
        MenuInputRepeat::Reset();
    }
    ~ServiceScope()
    {
        m_soundLoader.SetOutput(nullptr);
        for (int service : {int(EService_EventDispatcher), int(EService_JobQueue), int(EService_GuiQueryChannel),
                            int(EService_MenuSoundLoader)})
            ServiceTable[service] = nullptr;
    }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

    /// Loads a menu sound file: bank slot 0, sounds 0, 1, 2 (back sound `back`).
    void LoadSounds(int8_t back = 2)
    {
        const uint8_t file[12] = {'M', 'S', '3', '0', 0, 0, 0, 1, uint8_t(back), 0, 0, 0};
        m_soundLoader.TakeFile(file, sizeof(file));
    }

    EventDispatcher m_events;
    JobQueue m_jobs;
    GuiQueryChannel m_queries;
    MenuSoundLoader m_soundLoader;
    RecordingSounds m_sounds;
    EventLog m_log;
};

// Layout builders.
inline MenuWidgetSource Widget(uint8_t kind, std::vector<uint8_t> record, float x = 0.1f, float y = 0.1f,
                               float width = 0.2f, float height = 0.1f)
{
    MenuWidgetSource widget;
    widget.m_kind = kind;
    widget.m_rect[0] = x;
    widget.m_rect[1] = y;
    widget.m_rect[2] = width;
    widget.m_rect[3] = height;
    widget.m_record = std::move(record);
    return widget;
}

/// A button: a group with a picture in each of its rows 0-2 (focused, normal, disabled).
inline MenuWidgetSource Button(const MenuLayoutWriter::GroupOptions& options, float y)
{
    MenuWidgetSource group = Widget(EMenuWidgetKind_Group, MenuLayoutWriter::GroupRecord(options), 0.3f, y, 0.4f, 0.1f);
    for (uint16_t row = 0; row < 3; ++row)
        group.m_rows.push_back({Widget(EMenuWidgetKind_Picture, MenuLayoutWriter::PictureRecord(row), 0.0f, 0.0f, 0.4f, 0.1f)});
    return group;
}

inline MenuLayoutWriter::GroupOptions FocusLinks(int32_t up, int32_t down)
{
    MenuLayoutWriter::GroupOptions options;
    options.m_links[0] = {0, up};
    options.m_links[1] = {0, down};
    return options;
}

inline MenuScreenSource Screen(const std::string& name, std::vector<MenuWidgetSource> widgets,
                               const MenuLayoutWriter::ScreenOptions& options = {})
{
    MenuScreenSource screen;
    screen.m_record = MenuLayoutWriter::ScreenRecord(name, options);
    screen.m_rows.push_back(std::move(widgets));
    return screen;
}

/// A screen of `count` buttons linked up and down in a column (no wrap).
inline MenuScreenSource ButtonColumn(const std::string& name, int count,
                                     const MenuLayoutWriter::ScreenOptions& options = {})
{
    std::vector<MenuWidgetSource> buttons;
    for (int i = 0; i < count; ++i)
        buttons.push_back(Button(FocusLinks(i - 1, i + 1 < count ? i + 1 : -1), 0.1f + 0.12f * float(i)));
    return Screen(name, std::move(buttons), options);
}

/// Attaches a layout written with this program's sizes.
inline bool Attach(MenuPageController& controller, const MenuLayoutSource& source, uint32_t group = 36)
{
    const std::vector<uint8_t> bytes = MenuLayoutWriter::Write(source, MenuLayoutWriter::CurrentSizes());
    return controller.AttachLayout(bytes.data(), uint32_t(bytes.size()), group);
}

/// Reads a menu's text form into `source` and writes its menu file (".MEC") with this program's
/// sizes; false with a reason.
inline bool WriteMenuFromText(const char* text, MenuSource& source, std::vector<uint8_t>& file, std::string& error)
{
    return MenuSourceReader::Read(text, source, error) &&
           MenuLayoutWriter::WriteMenuFile(MenuLayoutWriter::Write(source.m_layout, MenuLayoutWriter::CurrentSizes()),
                                           source.m_pictures, file, error);
}

/// Updates the controller with the inputs, then marks them seen as the menu page does.
inline void Step(MenuPageController& controller, HeldInputs& inputs)
{
    controller.Update(inputs);
    inputs.MarkSeen();
}
}
