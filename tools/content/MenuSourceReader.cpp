/*
 * Turns the text of a menu into a MenuSource in two passes over the lines. The Reader's
 * constructor cuts the text into numbered, indented lines of words, and Run then walks them with
 * one cursor, m_next, that the nested readers share. A screen takes the indented lines after it,
 * and a group takes lines up to its "end", calling back into the widget reader for what it holds.
 * Records are built by MenuLayoutWriter as soon as their keys are known. Errors do not unwind: the
 * first one is stored in m_error, and the loops stop when they see it.
 */
#include "tools/content/MenuSourceReader.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace
{
// The position here is the index into MenuSource::m_strings, so the two orders must stay the same.
const char* const kLanguages[] = {"ENG", "FRE", "GER"};
// The position here is the index into GroupOptions::m_links and m_actions; reordering the names
// would move links to other directions.
const char* const kDirections[] = {"up", "down", "left", "right", "select"};

// A line that has at least one word; blank and comment lines are dropped before they get here, so
// m_words[0] can be read without a check.
struct Line
{
    int m_number = 0;
    int m_indent = 0;
    std::vector<std::string> m_words;
    std::string m_rest;    ///< the text after the third word (for strings)
};

std::u16string Unescape(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // An escape is six characters, so its last digit at i + 5 must still lie inside the text;
        // a shorter tail is copied as it stands.
        if (text[i] == '\\' && i + 5 < text.size() && text[i + 1] == 'u')
        {
            out.push_back(char16_t(std::strtoul(text.substr(i + 2, 4).c_str(), nullptr, 16)));
            // Skips five characters here and the sixth with the loop's own step.
            i += 5;
        }
        else
            out.push_back(char16_t(static_cast<unsigned char>(text[i])));
    }
    return out;
}

/// The blank-separated words of a line; a double-quoted stretch keeps its blanks (an event with its
/// argument: select-action="km_cust_init veh") and loses its quotes.
std::vector<std::string> SplitWords(const std::string& content)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : content)
    {
        if (c == '"')
        {
            quoted = !quoted;
            // Set at the quote itself, so that an empty pair of quotes still counts as a word.
            inWord = true;
        }
        else if (!quoted && (c == ' ' || c == '\t' || c == '\r'))
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        }
        else
        {
            word.push_back(c);
            inWord = true;
        }
    }
    // The last word has no blank after it to push it.
    if (inWord)
        words.push_back(word);
    return words;
}

// Holds the lines and the cursor for one reading; it is built, run once and thrown away.
class Reader
{
public:
    Reader(const std::string& text, MenuSource& out) : m_out(out)
    {
        std::istringstream stream(text);
        std::string raw;
        // Numbers count from 1 and include skipped lines, so an error names the line as an editor
        // shows it.
        for (int number = 1; std::getline(stream, raw); ++number)
        {
            const size_t hash = raw.find('#');
            std::string content = raw.substr(0, hash);
            Line line;
            line.m_number = number;
            // Counts leading blanks, not tabs. A blank line gives -1 here but is skipped below for
            // having no words.
            line.m_indent = int(content.find_first_not_of(' '));
            line.m_words = SplitWords(content);
            if (line.m_words.empty())
                continue;
            if (line.m_words[0] == "string")
            {
                // The text keeps its blanks and '#': everything after the third word.
                size_t at = 0;
                // Steps over three words and leaves at on the blank after the third: for "string
                // 12 ENG Hello world" it goes 6, 9, 13, and the text starts at 14. Running out of
                // line gives npos, which ends the loop and leaves the rest empty.
                for (int word = 0; word < 3 && at != std::string::npos; ++word)
                {
                    at = raw.find_first_not_of(' ', at);
                    at = at == std::string::npos ? at : raw.find(' ', at);
                }
                const size_t start = at == std::string::npos ? at : raw.find_first_not_of(' ', at);
                line.m_rest = start == std::string::npos ? "" : raw.substr(start);
            }
            m_lines.push_back(std::move(line));
        }
    }

    bool Run(std::string& error)
    {
        while (m_next < m_lines.size() && m_error.empty())
        {
            // The cursor moves on before the line is handled, so ReadScreen finds the screen's
            // first widget at m_next.
            const Line& line = m_lines[m_next++];
            const std::string& word = line.m_words[0];
            if (word == "design" && line.m_words.size() == 3)
            {
                m_out.m_layout.m_designWidth = uint16_t(Number(line, 1));
                m_out.m_layout.m_designHeight = uint16_t(Number(line, 2));
            }
            else if (word == "picture" && line.m_words.size() == 3 && line.m_indent == 0)
            {
                // A negative index becomes a huge size_t and is refused by the same test as one
                // past 255.
                const size_t index = size_t(Number(line, 1));
                if (index > 255)
                    Fail(line, "picture index past 255");
                else
                {
                    // Pictures may come in any order: the list grows to the highest index and
                    // never shrinks, and gaps are opaque white. If picture 3 comes first, 0 to 2
                    // stay white until their own lines arrive.
                    m_out.m_pictures.resize(std::max(m_out.m_pictures.size(), index + 1), 0xFFFFFFFFu);
                    m_out.m_pictures[index] = uint32_t(std::strtoul(line.m_words[2].c_str(), nullptr, 16));
                }
            }
            else if (word == "animation" && line.m_words.size() == 7)
            {
                AnimationRecord record;
                record.m_opcode[0] = int16_t(Number(line, 1));
                record.m_opcode[1] = int16_t(Number(line, 2));
                record.m_duration[0] = float(Real(line, 3));
                record.m_duration[1] = float(Real(line, 4));
                record.m_value[0] = float(Real(line, 5));
                record.m_value[1] = float(Real(line, 6));
                // Records keep the order of their lines, so a new animation line in the middle
                // shifts the index of those after it.
                m_out.m_layout.m_animations.push_back(record);
            }
            else if (word == "string" && line.m_words.size() >= 3)
                AddString(line);
            else if (word == "screen" && line.m_words.size() >= 2)
                ReadScreen(line);
            else
                Fail(line, "\"" + word + "\" is not understood here");
        }
        // Also clears the caller's error on success, as m_error is empty then.
        error = m_error;
        return m_error.empty();
    }

private:
    // Keeps the first error alone. Callers often carry on for a few steps after a failure, and
    // what they report then must not hide the cause.
    void Fail(const Line& line, const std::string& reason)
    {
        if (m_error.empty())
            m_error = "line " + std::to_string(line.m_number) + ": " + reason;
    }
    // Returns what could be parsed even on failure, so "12x" gives 12 with the error set; callers
    // use the value and leave the stopping to the loops that test m_error.
    long Number(const Line& line, size_t word)
    {
        char* end = nullptr;
        const long value = std::strtol(line.m_words[word].c_str(), &end, 10);
        if (*end != '\0')
            Fail(line, "\"" + line.m_words[word] + "\" is not a whole number");
        return value;
    }
    double Real(const Line& line, size_t word)
    {
        char* end = nullptr;
        const double value = std::strtod(line.m_words[word].c_str(), &end);
        if (*end != '\0')
            Fail(line, "\"" + line.m_words[word] + "\" is not a number");
        return value;
    }

    void AddString(const Line& line)
    {
        for (size_t language = 0; language < 3; ++language)
        {
            if (line.m_words[2] == kLanguages[language])
            {
                m_out.m_strings[language].push_back({uint32_t(Number(line, 1)), Unescape(line.m_rest)});
                return;
            }
        }
        Fail(line, "the language \"" + line.m_words[2] + "\" is not ENG, FRE or GER");
    }

    // Splits at the first '=', so a value may itself contain one. A key given twice keeps its last
    // value, and keys that no reader looks up are ignored.
    std::map<std::string, std::string> Keys(const Line& line, size_t first)
    {
        std::map<std::string, std::string> keys;
        for (size_t i = first; i < line.m_words.size(); ++i)
        {
            const size_t equals = line.m_words[i].find('=');
            if (equals == std::string::npos)
                Fail(line, "\"" + line.m_words[i] + "\" is not key=value");
            else
                keys[line.m_words[i].substr(0, equals)] = line.m_words[i].substr(equals + 1);
        }
        return keys;
    }

    void ReadScreen(const Line& line)
    {
        std::map<std::string, std::string> keys = Keys(line, 2);
        MenuLayoutWriter::ScreenOptions options;
        if (keys.count("enter"))
            options.m_enterEvent = keys["enter"];
        if (keys.count("back"))
            options.m_backEvent = keys["back"];
        if (keys.count("background"))
            options.m_background = std::atoi(keys["background"].c_str());
        if (keys.count("focus"))
            options.m_defaultFocus = std::atoi(keys["focus"].c_str());
        // Indexing a missing key yields an empty string, which atoi turns into 0, so both flags
        // are off unless given. The other bytes keep their ScreenOptions defaults.
        options.m_bytes80to88[0] = uint8_t(std::atoi(keys["no-history"].c_str()));
        options.m_bytes80to88[1] = uint8_t(std::atoi(keys["clears-history"].c_str()));
        MenuScreenSource screen;
        screen.m_record = MenuLayoutWriter::ScreenRecord(line.m_words[1], options);
        // A screen has no "row" lines in the text form; its widgets all go into this one row.
        screen.m_rows.emplace_back();
        // Indentation decides what belongs to the screen: the first line at column 0 ends it. The
        // cursor is advanced before ReadWidget runs, so a group can take its own lines and this
        // loop resumes after the group's end.
        while (m_next < m_lines.size() && m_lines[m_next].m_indent > 0 && m_error.empty())
            screen.m_rows.back().push_back(ReadWidget(m_lines[m_next++]));
        m_out.m_layout.m_screens.push_back(std::move(screen));
    }

    // Reads one widget line, and through ReadGroup the lines nested in it. After an error it
    // returns a half-filled widget, which does no harm because Run then reports failure.
    MenuWidgetSource ReadWidget(const Line& line)
    {
        MenuWidgetSource widget;
        const std::string& kind = line.m_words[0];
        if (line.m_words.size() < 5)
        {
            Fail(line, "a widget needs its kind, x, y, width and height");
            return widget;
        }
        for (size_t i = 0; i < 4; ++i)
            widget.m_rect[i] = float(Real(line, i + 1));
        std::map<std::string, std::string> keys = Keys(line, 5);
        if (keys.count("colour"))
        {
            std::istringstream parts(keys["colour"]);
            std::string part;
            // Missing parts keep their default of 1, so "colour=1,0,0" is red with full alpha;
            // parts past the fourth are ignored.
            for (int i = 0; i < 4 && std::getline(parts, part, ','); ++i)
                widget.m_colour[i] = std::strtof(part.c_str(), nullptr);
        }
        const char* const animations[] = {"intro", "loop", "outro"};
        for (int i = 0; i < 3; ++i)
        {
            // An animation that is not named stays at -1.
            if (keys.count(animations[i]))
                widget.m_animations[i] = int16_t(std::atoi(keys[animations[i]].c_str()));
        }
        auto number = [&keys](const char* key, int fallback) {
            return keys.count(key) ? std::atoi(keys[key].c_str()) : fallback;
        };
        const std::string query = keys.count("query") ? keys["query"] : kMenuNoAction;
        if (kind == "picture")
        {
            widget.m_kind = EMenuWidgetKind_Picture;
            widget.m_record = MenuLayoutWriter::PictureRecord(uint16_t(number("picture", 0)));
        }
        else if (kind == "text")
        {
            widget.m_kind = EMenuWidgetKind_Text;
            const std::string format = keys.count("format") ? keys["format"] : kMenuNoAction;
            // Scale, marquee and pace are fixed here, as the text form has no keys for them.
            widget.m_record = MenuLayoutWriter::TextRecord(uint16_t(number("text", 0)), uint8_t(number("style", 0)), 1.0f,
                                                           1.0f, 0, 0, format, query);
        }
        else if (kind == "choice")
        {
            // texts=a,b,c: the text shown for each answer of the query, from 0.
            widget.m_kind = EMenuWidgetKind_Choice;
            std::vector<uint16_t> texts;
            // Without a texts key the stream is empty and the choice gets no texts.
            std::istringstream parts(keys["texts"]);
            std::string part;
            while (std::getline(parts, part, ','))
                texts.push_back(uint16_t(std::atoi(part.c_str())));
            widget.m_record = MenuLayoutWriter::ChoiceRecord(texts, uint8_t(number("style", 0)), query);
        }
        else if (kind == "bar")
        {
            widget.m_kind = EMenuWidgetKind_Bar;
            widget.m_record = MenuLayoutWriter::BarRecord(uint8_t(number("direction", 1)), uint8_t(number("cells", 1)),
                                                          uint8_t(number("gap", 0)), uint8_t(number("background", 0)),
                                                          query, uint16_t(number("picture", 0)));
        }
        else if (kind == "movie")
            widget.m_kind = EMenuWidgetKind_MovieFrame;
        else if (kind == "group")
            ReadGroup(line, keys, widget);
        else
            Fail(line, "\"" + kind + "\" is not a widget kind");
        return widget;
    }

    // Builds the group's record from its keys, then reads rows until "end". Indentation plays no
    // part inside a group.
    void ReadGroup(const Line& line, std::map<std::string, std::string>& keys, MenuWidgetSource& widget)
    {
        widget.m_kind = EMenuWidgetKind_Group;
        MenuLayoutWriter::GroupOptions options;
        for (size_t d = 0; d < 5; ++d)
        {
            // A direction without a key gives an empty link and keeps the GroupLink default, type
            // 0xFF with target -1. "focus:3" gives type 0 and target 3, "open:2" type 1 and target
            // 2.
            const std::string link = keys[kDirections[d]];
            if (link == "back")
                options.m_links[d] = {2, 0};
            else if (link.rfind("focus:", 0) == 0)
                options.m_links[d] = {0, std::atoi(link.c_str() + 6)};
            else if (link.rfind("open:", 0) == 0)
                options.m_links[d] = {1, std::atoi(link.c_str() + 5)};
            else if (!link.empty())
                Fail(line, "the link \"" + link + "\" is not focus:N, open:N or back");
            // The action is looked up apart from the link, so one direction may have both.
            const std::string action = std::string(kDirections[d]) + "-action";
            if (keys.count(action))
                options.m_actions[d] = keys[action];
        }
        if (keys.count("state"))
            options.m_stateQuery = keys["state"];
        widget.m_record = MenuLayoutWriter::GroupRecord(options);
        while (m_next < m_lines.size() && m_error.empty())
        {
            const Line& inner = m_lines[m_next++];
            // A nested group consumes its own "end" inside ReadWidget, so the one seen here
            // belongs to this group.
            if (inner.m_words[0] == "end")
                return;
            if (inner.m_words[0] == "row")
            {
                widget.m_rows.emplace_back();
                continue;
            }
            if (widget.m_rows.empty())
            {
                Fail(inner, "a group's widget before its first row");
                return;
            }
            widget.m_rows.back().push_back(ReadWidget(inner));
        }
        // Also reached when the loop stopped on an inner error; Fail then keeps that earlier
        // message.
        Fail(line, "the group has no end");
    }

    MenuSource& m_out;
    // Filled by the constructor and left unchanged afterwards; the readers hold references to its
    // elements while they recurse, and growing it would break them.
    std::vector<Line> m_lines;
    // The next line to read, shared by the readers at all depths.
    size_t m_next = 0;
    std::string m_error;
};
}

namespace MenuSourceReader
{
bool Read(const std::string& text, MenuSource& out, std::string& error)
{
    // Starts from an empty menu, so nothing of an earlier reading remains. After a failure out
    // holds what was read before the error.
    out = MenuSource{};
    return Reader(text, out).Run(error);
}
}
