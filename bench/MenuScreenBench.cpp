// A menu screen at its limit: 64 widgets that each query the game every frame (bars, icons, text
// choices and groups with a state query), answered by 64 listeners. One menu update and draw, as
// a fraction of the game's 8.33 ms step.
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tools/content/MenuLayoutWriter.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuDrawTarget.h"
#include "ui/MenuInputs.h"
#include "ui/MenuPageController.h"

#include "bench/KeepResult.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// 1e9 / 120 is about 8,333,333 ns; it goes only into the label, for the reader to set against the
// measured time.
constexpr double kStepNanoseconds = 1e9 / 120.0;

/// Each listener answers its own query.
class Answerer final : public EventListener
{
public:
    Answerer(GuiQueryChannel& queries, std::string name) : m_queries(queries), m_name(std::move(name)) {}
    // The listener subscribes without naming a query, so it filters here, comparing the text and
    // not the pointer; name must not be null. On a mismatch the channel is left untouched.
    void OnEvent(const char* name, const char*) override
    {
        if (m_name == name)
        {
            // The listener does not know which kind of widget is asking, so it supplies both a
            // float and a quad.
            m_queries.SetFloat(60.0f);
            m_queries.SetQuad(1, 2, 3, 4);
        }
    }

private:
    GuiQueryChannel& m_queries;
    std::string m_name;
};

// Renders nothing: draws are only counted, and text gets a fixed width and a fixed string, so no
// font or text table adds to the menu's own cost.
class CountingTarget final : public MenuDrawTarget
{
public:
    void DrawPicture(uint32_t, const MenuRect&, const MenuUv&, const MenuColour&) override { ++m_count; }
    void DrawMovie(const MenuMovieFrame&, const MenuRect&, const MenuUv&) override { ++m_count; }
    void DrawText(const MenuTextDraw&) override { ++m_count; }
    float MeasureText(const MenuTextDraw&, int) override { return 0.1f; }
    const char16_t* LookUpText(int, uint32_t) override { return u"text"; }
    uint64_t m_count = 0;
};

// Reports every input as idle and unblocked, and ignores requests to block one, so each frame sees
// the same input state.
class NoInputs final : public MenuInputs
{
public:
    bool IsActive(int) const override { return false; }
    float Value(int) const override { return 0.0f; }
    bool IsBlocked(int) const override { return false; }
    void SetBlocked(int, bool) override {}
};

MenuLayoutSource QueryingScreen()
{
    const float white[4] = {1, 1, 1, 1};
    MenuLayoutSource source;
    source.m_animations.push_back({{11, 0}, {0.5f, 0.0f}, {1.2f, 0.0f}});
    MenuScreenSource screen;
    screen.m_record = MenuLayoutWriter::ScreenRecord("Main", {});
    // All 64 widgets go into this one row, which must exist before the loop calls m_rows.back();
    // their places on the screen come from m_rect.
    screen.m_rows.emplace_back();
    for (int i = 0; i < 64; ++i)
    {
        const std::string query = "query_" + std::to_string(i);
        MenuWidgetSource widget;
        // Lays the widgets on an 8 by 8 grid while the kinds rotate by i % 4, 16 of each. Widget
        // 10 sits at column 2, row 1, so at 0.25, 0.125, and is a choice.
        widget.m_rect[0] = float(i % 8) / 8.0f;
        widget.m_rect[1] = float(i / 8) / 8.0f;
        widget.m_rect[2] = widget.m_rect[3] = 0.1f;
        widget.m_animations[1] = 0;
        switch (i % 4)
        {
        case 0:
            widget.m_kind = EMenuWidgetKind_Bar;
            widget.m_record = MenuLayoutWriter::BarRecord(1, 4, 2, 64, query, 0);
            break;
        case 1:
            widget.m_kind = EMenuWidgetKind_Icon;
            widget.m_record = MenuLayoutWriter::IconRecord(white, 1, 2, query);
            break;
        case 2:
            widget.m_kind = EMenuWidgetKind_Choice;
            widget.m_record = MenuLayoutWriter::ChoiceRecord({1, 2, 3}, 0, query);
            break;
        default: {
            MenuLayoutWriter::GroupOptions options;
            options.m_stateQuery = query;
            widget.m_kind = EMenuWidgetKind_Group;
            widget.m_record = MenuLayoutWriter::GroupRecord(options);
            MenuWidgetSource text;
            text.m_kind = EMenuWidgetKind_Text;
            text.m_rect[2] = text.m_rect[3] = 0.1f;
            text.m_record = MenuLayoutWriter::TextRecord(1, 0, 1.0f, 1.0f, 0, 0, query);
            // Each group holds three rows of one text, built with the group's own query name, so
            // the 16 groups add 48 texts to the 64 top-level widgets.
            widget.m_rows = {{text}, {text}, {text}};
            break;
        }
        }
        screen.m_rows.back().push_back(widget);
    }
    source.m_screens.push_back(screen);
    return source;
}
}  // namespace

static void BM_MenuUpdateAndDrawOf64QueryingWidgets(benchmark::State& state)
{
    EventDispatcher events;
    GuiQueryChannel queries;
    ServiceTable[EService_EventDispatcher] = static_cast<EventDispatcher*>(&events);
    ServiceTable[EService_GuiQueryChannel] = static_cast<GuiQueryChannel*>(&queries);
    std::vector<Answerer> answerers;
    // Subscribe is given the address of each element, so the vector must not reallocate while it
    // fills; growing would move the listeners and leave the earlier addresses dangling.
    answerers.reserve(64);
    for (int i = 0; i < 64; ++i)
    {
        answerers.emplace_back(queries, "query_" + std::to_string(i));
        (void)events.Subscribe(&answerers.back());
    }
    // Declared before the controller, so the bytes it is given by raw pointer are destroyed only
    // after it.
    const std::vector<uint8_t> layout = MenuLayoutWriter::Write(QueryingScreen(), MenuLayoutWriter::CurrentSizes());
    MenuPageController controller;
    if (!controller.AttachLayout(layout.data(), uint32_t(layout.size()), 36))
    {
        state.SkipWithError("the layout was refused");
        return;
    }
    // Entering the page happens once, outside the loop, so an iteration measures just one update
    // followed by one draw.
    controller.Enter();
    NoInputs inputs;
    CountingTarget target;
    for (auto _ : state)
    {
        controller.Update(inputs);
        controller.Draw(target);
    }
    // Using the total after the loop keeps the counted draws from being optimised away.
    KeepResult(target.m_count);
    state.SetLabel("the 8.33 ms step is " + std::to_string(kStepNanoseconds) + " ns");
    // The dispatcher and the channel are locals, so their table entries are cleared before they go
    // out of scope and leave dangling pointers for a later benchmark.
    ServiceTable[EService_EventDispatcher] = nullptr;
    ServiceTable[EService_GuiQueryChannel] = nullptr;
}
BENCHMARK(BM_MenuUpdateAndDrawOf64QueryingWidgets);

