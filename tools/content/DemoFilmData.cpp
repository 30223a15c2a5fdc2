/*
 * Draws the demo's short films in code and encodes them as movies, and builds the logo film's
 * subtitle and its texts. BuildFilm looks the film up in a cache and on a miss calls Encode, which
 * fetches two font sizes, picks a drawer and any sound by the film's game path, and feeds the
 * writer one frame at a time. One Canvas serves all frames of a film, so a drawer must repaint the
 * whole of it. The font and film caches last for the process, each behind its own mutex.
 */
#include "tools/content/DemoFilmData.h"

#include "platform/ffmpeg/MovieWriter.h"
#include "tools/content/DemoTextData.h"
#include "tools/content/FontBankWriter.h"
#include "tools/content/StringTableWriter.h"
#include "tools/content/SubtitleFileWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace DemoFilmData
{
namespace
{
constexpr uint32_t kSoundRate = 22050;
constexpr uint32_t kTitlePixels = 44;
constexpr uint32_t kLinePixels = 24;
constexpr double kPi = 3.14159265358979323846;

// Members lie in the order a pixel stores them, so a braced colour reads blue, green, red: {90,
// 50, 20} is a dark blue.
struct Colour
{
    uint8_t m_blue;
    uint8_t m_green;
    uint8_t m_red;
};

/// The font's glyphs on their pages at one size, rendered once.
const FontBankSource* Font(uint32_t pixels, std::string& error)
{
    // The returned pointer stays valid after the lock is released: entries are never erased, and
    // each font lives behind its own unique_ptr.
    static std::mutex s_lock;
    static std::map<uint32_t, std::unique_ptr<FontBankSource>> s_fonts;
    std::lock_guard<std::mutex> hold(s_lock);
    auto& font = s_fonts[pixels];
    // A failed render leaves the slot null, so the next call for this size tries again.
    if (font == nullptr)
    {
        std::vector<char16_t> characters;
        for (char16_t c = u' '; c < 0x7F; ++c)
            characters.push_back(c);
        auto rendered = std::make_unique<FontBankSource>();
        if (!FontBankWriter::Render(FontBankWriter::kDemoFontPath, pixels, characters, *rendered, error))
            return nullptr;
        font = std::move(rendered);
    }
    return font.get();
}

/// One 640 x 360 frame of 32-bit BGRA pixels.
class Canvas
{
public:
    // The pixels start at zero, so alpha is 0 until Put sets it; Lighten and Text change colour
    // only and need a painted ground.
    Canvas() : m_pixels(size_t(kWidth) * kHeight * 4) {}

    // Rows follow one another without padding. The range is not checked here: callers keep x below
    // kWidth and y below kHeight.
    uint8_t* Pixel(uint32_t x, uint32_t y) { return m_pixels.data() + (size_t(y) * kWidth + x) * 4; }
    const uint8_t* Data() const { return m_pixels.data(); }

    void Fill(const Colour& colour)
    {
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                Put(x, y, colour);
    }

    void Put(uint32_t x, uint32_t y, const Colour& colour)
    {
        uint8_t* const pixel = Pixel(x, y);
        pixel[0] = colour.m_blue;
        pixel[1] = colour.m_green;
        pixel[2] = colour.m_red;
        pixel[3] = 0xFF;
    }

    /// Brightens every pixel by `amount` (0-1) of the way to white.
    void Lighten(uint32_t x, uint32_t y, float amount)
    {
        // Touches only the pixel at x, y. An amount of 0.45 takes a channel of 100 to 169; above 1
        // the result would no longer fit a byte.
        uint8_t* const pixel = Pixel(x, y);
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = uint8_t(float(pixel[channel]) + (255.0f - float(pixel[channel])) * amount);
    }

    /// The text's width in pixels in the font.
    static uint32_t Measure(const FontBankSource& font, const std::string& text)
    {
        // Adds up the same advances as Text, bearing plus width or a space's width, so that
        // centring holds; change both together.
        uint32_t width = 0;
        for (const char c : text)
            if (const FontGlyph* glyph = Find(font, c))
                width += uint32_t(glyph->m_bearing) + glyph->m_width;
            else
                width += font.m_metrics.m_spaceWidth;
        return width;
    }

    /// Draws the text centred on x with its line top at y, blended in the colour at `opacity`.
    void Text(const FontBankSource& font, const std::string& text, int centreX, int top, const Colour& colour,
              float opacity = 1.0f)
    {
        int penX = centreX - int(Measure(font, text) / 2);
        for (const char c : text)
        {
            const FontGlyph* const glyph = Find(font, c);
            if (glyph == nullptr)
            {
                penX += font.m_metrics.m_spaceWidth;
                continue;
            }
            const std::vector<uint8_t>& page = font.m_pages[glyph->m_page];
            const int left = penX + glyph->m_bearing;
            const int glyphTop = top + glyph->VerticalOffset();
            for (uint32_t row = 0; row < glyph->m_height; ++row)
                for (uint32_t column = 0; column < glyph->m_width; ++column)
                {
                    const int x = left + int(column);
                    const int y = glyphTop + int(row);
                    const size_t texel =
                        size_t(glyph->m_row + row) * FontBankWriter::kPageSide + glyph->m_column + column;
                    // Clips texel by texel, which lets the credits scroll in and out over the
                    // frame's edges. The page test keeps a glyph rectangle that runs past the
                    // page's data from reading beyond it.
                    if (x < 0 || y < 0 || x >= int(kWidth) || y >= int(kHeight) || texel >= page.size())
                        continue;
                    // Coverage 128 at opacity 0.5 gives alpha 0.251, so ink 220 over a ground of
                    // 24 lands at 73.
                    const float alpha = float(page[texel]) / 255.0f * opacity;
                    uint8_t* const pixel = Pixel(uint32_t(x), uint32_t(y));
                    const uint8_t ink[3] = {colour.m_blue, colour.m_green, colour.m_red};
                    for (int channel = 0; channel < 3; ++channel)
                        pixel[channel] = uint8_t(float(pixel[channel]) * (1.0f - alpha) + float(ink[channel]) * alpha);
                }
            penX += glyph->m_bearing + glyph->m_width;
        }
    }

private:
    static const FontGlyph* Find(const FontBankSource& font, char c)
    {
        // The char goes through uint8_t so that a code above 0x7F compares as 128 to 255 even
        // where char is signed.
        for (const FontGlyph& glyph : font.m_glyphs)
            if (glyph.m_code == uint16_t(uint8_t(c)))
                return &glyph;
        return nullptr;
    }

    std::vector<uint8_t> m_pixels;
};

/// Fades in over the first frames and out over the last.
float EdgeFade(uint32_t frame, uint32_t frames)
{
    constexpr float kFadeFrames = 10.0f;
    // Needs frame below frames, as the difference is unsigned. In a film of 100 frames, frames 0
    // and 99 get 0.1, frames 4 and 95 get 0.5, and 9 to 90 get 1; a film shorter than 19 frames
    // never reaches 1.
    return std::clamp(std::min(float(frame) + 1.0f, float(frames - frame)) / kFadeFrames, 0.0f, 1.0f);
}

/// A stereo track of sine notes, each {pitch in Hz, start in seconds}, held to the end with a soft
/// attack and a fade at the end.
MovieSoundTrack Notes(const std::vector<std::pair<double, double>>& notes, uint32_t frames)
{
    MovieSoundTrack track;
    track.m_rate = kSoundRate;
    track.m_channels = 2;
    const uint32_t samples = kSoundRate * frames / MovieWriter::kFramesPerSecond;
    const double length = double(samples) / kSoundRate;
    track.m_samples.reserve(size_t(samples) * 2);
    for (uint32_t sample = 0; sample < samples; ++sample)
    {
        const double time = double(sample) / kSoundRate;
        double value = 0.0;
        // A note is silent before its start, then rises to full strength over an eighth of a
        // second; measuring the sine from the start makes it begin at zero, without a click.
        for (const auto& [pitch, start] : notes)
            if (time >= start)
                value += std::sin(2.0 * kPi * pitch * (time - start)) * std::min(1.0, (time - start) * 8.0);
        // The fade works on the mixed notes over the last half second: 0.25 seconds before the end
        // they are at half strength.
        value *= std::min(1.0, (length - time) * 2.0) * 4000.0;
        track.m_samples.push_back(int16_t(value));
        track.m_samples.push_back(int16_t(value));
    }
    return track;
}

using FrameDrawer = void (*)(Canvas&, uint32_t frame, uint32_t frames, const FontBankSource& title,
                             const FontBankSource& line);

void DrawLegal(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource&, const FontBankSource& line)
{
    canvas.Fill({24, 24, 24});
    const float fade = EdgeFade(frame, frames);
    canvas.Text(line, "Tamsol: Pelorand is a work of fiction.", kWidth / 2, 150, {220, 220, 220}, fade);
    canvas.Text(line, "Drive with care on real roads.", kWidth / 2, 186, {220, 220, 220}, fade);
}

void DrawLogo(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title, const FontBankSource&)
{
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        const auto shade = uint8_t(30 + y * 50 / kHeight);
        for (uint32_t x = 0; x < kWidth; ++x)
            canvas.Put(x, y, {uint8_t(shade + 40), uint8_t(shade / 2), 10});
    }
    canvas.Text(title, "TAMSOL: PELORAND", kWidth / 2, 130, {230, 210, 190}, EdgeFade(frame, frames));
    // A light sweeps from left to right across the title.
    constexpr float kHalfWidth = 48.0f;
    // The centre runs from -48 towards 688, half a light's width beyond each edge, so the light
    // slides in and out instead of popping up. A film of 100 frames moves it 7.36 pixels a frame.
    const float centre = -kHalfWidth + float(frame) * (float(kWidth) + 2.0f * kHalfWidth) / float(frames);
    for (uint32_t y = 110; y < 200; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const float distance = std::fabs(float(x) - centre) / kHalfWidth;
            if (distance < 1.0f)
                canvas.Lighten(x, y, 0.45f * (1.0f - distance));
        }
}

void DrawCredits(Canvas& canvas, uint32_t frame, uint32_t, const FontBankSource& title, const FontBankSource& line)
{
    canvas.Fill({kCreditsGround[0], kCreditsGround[1], kCreditsGround[2]});
    static const char* const kLines[] = {"TAMSOL: PELORAND",
                                         "",
                                         "Direction",
                                         "A. Fenwick",
                                         "",
                                         "Programming",
                                         "R. Okafor",
                                         "L. Marchetti",
                                         "",
                                         "Art",
                                         "S. Lindqvist",
                                         "",
                                         "Sound",
                                         "J. Abernathy",
                                         "",
                                         "Thank you for playing"};
    // Three pixels a frame, with the heading's top at the lower edge in frame 0. The last of the
    // 16 lines then has its top at 360 + 56 + 14 * 32 = 864, so it reaches the upper edge at frame
    // 288.
    const float scroll = float(frame) * 3.0f;
    int y = int(kHeight) - int(scroll);
    for (const char* text : kLines)
    {
        // Compared as std::string, since two char pointers would compare addresses. An empty line
        // draws nothing but still moves y down 32 pixels.
        const bool heading = std::string(text) == "TAMSOL: PELORAND";
        canvas.Text(heading ? title : line, text, kWidth / 2, y, {235, 235, 235});
        y += heading ? 56 : 32;
    }
}

void DrawFrontEnd(Canvas& canvas, uint32_t frame, uint32_t, const FontBankSource&, const FontBankSource&)
{
    // Diagonal bands in the menus' colours drifting to the left and up.
    static const Colour kBands[] = {{60, 40, 20}, {90, 60, 30}, {40, 90, 150}, {70, 50, 30}, {110, 80, 40}};
    // x + y is constant along a diagonal. Five bands of 48 pixels repeat every 240, so frames
    // whose drift differs by a multiple of 240 look the same; at frame 0, x + y = 100 falls in
    // band 2.
    constexpr uint32_t kBandWidth = 48;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            canvas.Put(x, y, kBands[((x + y + frame * kFrontEndDrift) / kBandWidth) % 5]);
}

/// A title card: the heading over a line of text on a plain ground, faded in and out.
void DrawTitleCard(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title,
                   const FontBankSource& line, const char* heading, const char* text, const Colour& ground)
{
    canvas.Fill(ground);
    // Only the text fades; the ground is at full colour from the first frame.
    const float fade = EdgeFade(frame, frames);
    canvas.Text(title, heading, kWidth / 2, 120, {240, 240, 240}, fade);
    canvas.Text(line, text, kWidth / 2, 190, {200, 220, 240}, fade);
}

void DrawObjectivesNow(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title,
                       const FontBankSource& line)
{
    DrawTitleCard(canvas, frame, frames, title, line, "2008", "Objectives", {90, 50, 20});
}

void DrawObjectivesThen(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title,
                        const FontBankSource& line)
{
    DrawTitleCard(canvas, frame, frames, title, line, "1976", "Objectives", {30, 70, 100});
}

void DrawChaseMission(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title,
                      const FontBankSource& line)
{
    DrawTitleCard(canvas, frame, frames, title, line, "CHASE", "Tamsol: Pelorand", {110, 30, 30});
}

void DrawRacePreview(Canvas& canvas, uint32_t frame, uint32_t frames, const FontBankSource& title,
                     const FontBankSource& line)
{
    DrawTitleCard(canvas, frame, frames, title, line, "LAP RACE", "Tamsol: Pelorand", {20, 80, 40});
}

bool Encode(const Film& film, std::vector<uint8_t>& out, std::string& error)
{
    const FontBankSource* const title = Font(kTitlePixels, error);
    // Skipped when the title font failed, so one test of line covers both and error keeps the
    // first reason.
    const FontBankSource* const line = title != nullptr ? Font(kLinePixels, error) : nullptr;
    if (line == nullptr)
        return false;
    const std::string path = film.m_gamePath;
    // Stays null for a path no branch knows. A branch without sound leaves tracks empty.
    FrameDrawer draw = nullptr;
    std::vector<MovieSoundTrack> tracks;
    if (path == kLegal.m_gamePath)
        draw = &DrawLegal;
    else if (path == kLogo.m_gamePath)
    {
        draw = &DrawLogo;
        // A rising chord: C, E, G, then the octave.
        tracks.push_back(Notes({{261.63, 0.0}, {329.63, 0.8}, {392.0, 1.6}, {523.25, 2.4}}, film.m_frames));
    }
    else if (path == kCredits.m_gamePath)
    {
        draw = &DrawCredits;
        std::vector<std::pair<double, double>> melody;
        const double pitches[] = {220.0, 277.18, 329.63, 440.0};
        for (int note = 0; note < 16; ++note)
            melody.push_back({pitches[note % 4], note * 0.5});
        tracks.push_back(Notes(melody, film.m_frames));
    }
    else if (path == kFrontEnd.m_gamePath)
        draw = &DrawFrontEnd;
    else if (path == kObjectivesNow.m_gamePath)
        draw = &DrawObjectivesNow;
    else if (path == kObjectivesThen.m_gamePath)
        draw = &DrawObjectivesThen;
    else if (path == kChaseMission.m_gamePath)
        draw = &DrawChaseMission;
    else if (path == kRacePreview.m_gamePath)
        draw = &DrawRacePreview;
    if (draw == nullptr)
    {
        error = "no demo film " + path;
        return false;
    }
    MovieWriter writer;
    if (!writer.Begin(kWidth, kHeight, std::move(tracks), error))
        return false;
    Canvas canvas;
    for (uint32_t frame = 0; frame < film.m_frames; ++frame)
    {
        draw(canvas, frame, film.m_frames, *title, *line);
        if (!writer.AddFrame(canvas.Data(), kWidth * 4, error))
            return false;
    }
    return writer.Finish(out, error);
}
} // namespace

bool BuildFilm(const Film& film, std::vector<uint8_t>& out, std::string& error)
{
    // Every game run writes the demo tree: each film is encoded once for the process.
    static std::mutex s_lock;
    static std::map<std::string, std::vector<uint8_t>> s_films;
    // Held through the encoding too, so a second caller for the same film waits and then finds it
    // done. Encode takes the font lock inside this one; Font never takes them the other way round.
    std::lock_guard<std::mutex> hold(s_lock);
    auto found = s_films.find(film.m_gamePath);
    if (found == s_films.end())
    {
        std::vector<uint8_t> bytes;
        // Encoded into a local, so a failure leaves out unchanged and caches nothing; the next
        // call tries again.
        if (!Encode(film, bytes, error))
        {
            error = std::string(film.m_gamePath) + ": " + error;
            return false;
        }
        found = s_films.emplace(film.m_gamePath, std::move(bytes)).first;
    }
    out = found->second;
    return true;
}

bool BuildLogoSubtitles(std::vector<uint8_t>& out, std::string&)
{
    SubtitleFileWriter::Entry line;
    line.m_start = kLogoLineStart;
    line.m_end = kLogoLineEnd;
    // The id BuildLogoTexts gives its one string; the two must agree for the line to be found.
    line.m_stringId = 0;
    line.m_flags = SubtitleFileWriter::kAllLanguages | SubtitleFileWriter::kCentred | SubtitleFileWriter::kAlwaysShown;
    out = SubtitleFileWriter::Write({{line}});
    return true;
}

bool BuildLogoTexts(size_t language, std::vector<uint8_t>& out, std::string& error)
{
    static const char16_t* const kLines[] = {u"Two eras of Pelorand. One road.",
                                             u"Deux \u00e9poques de Pelorand. Une route.",
                                             u"Zwei Zeiten von Pelorand. Eine Stra\u00dfe."};
    // Tested against both sizes, so a folder added without a line here fails with a message
    // instead of reading past the array.
    if (language >= DemoTextData::kLanguageFolders.size() || language >= std::size(kLines))
    {
        error = "no demo language " + std::to_string(language);
        return false;
    }
    return StringTableWriter::Write({{0, kLines[language]}}, out, error);
}
} // namespace DemoFilmData
