/*
 * Builds the waterfall image in memory and encodes it as PNG bytes. drawWaterfall gets a Layout
 * computed from the number of rows alone, then passes it with one Canvas to the functions that
 * draw the spectrum, axes and colour bar, so the parts line up because they read the same
 * coordinates. Ticks are worked out as plain values and labels apart from the drawing, which turns
 * each value into a pixel position. Pixels outside the picture are dropped, so a label may run
 * over the edge. The Canvas gives up its picture at the end.
 */
#include "info/waterfall_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "schedule/number.h"

// Both are header-only and travel with the build (see CMakeLists.txt): stb_easy_font draws ASCII
// text as rectangles, stb_image_write encodes the PNG.
#include <stb/stb_easy_font.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace info {
namespace {

constexpr int LEFT = 90;  // room for "HH:MM:SS.mmm"
constexpr int TITLE_HEIGHT = 30;
constexpr int SPECTRUM_HEIGHT = 110;
constexpr int FREQUENCY_LABELS = 36;  // the labels, then the time axis's unit
constexpr int BAR_GAP = 14;
constexpr int BAR_WIDTH = 16;
constexpr int RIGHT = BAR_GAP + BAR_WIDTH + 56;
constexpr int BOTTOM = 10;
constexpr int MIN_WATERFALL_HEIGHT = 300;

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb GRID{200, 200, 200};
constexpr Rgb PLOT_BACKGROUND{245, 245, 245};

// Samples of viridis, evenly spaced from its dark end to its light end.
constexpr std::array<Rgb, 9> VIRIDIS = {{{68, 1, 84},
                                         {71, 44, 122},
                                         {59, 81, 139},
                                         {44, 113, 142},
                                         {33, 144, 141},
                                         {39, 173, 129},
                                         {92, 200, 99},
                                         {170, 220, 50},
                                         {253, 231, 37}}};

// Owns the picture while it is drawn. Writes through pixel are checked against its bounds and text
// is clipped in drawText, so callers need no checks of their own.
class Canvas {
  public:
    Canvas(int width, int height) : picture_{width, height, {}} {
        picture_.rgb.assign(static_cast<std::size_t>(width) * height * 3, 255);
    }

    void pixel(int x, int y, Rgb colour) {
        if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) {
            return;
        }
        std::size_t at = (static_cast<std::size_t>(y) * picture_.width + x) * 3;
        picture_.rgb[at] = colour.r;
        picture_.rgb[at + 1] = colour.g;
        picture_.rgb[at + 2] = colour.b;
    }

    void fill(int x0, int y0, int x1, int y1, Rgb colour) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                pixel(x, y, colour);
            }
        }
    }

    void text(int x, int y, const std::string& text, Rgb colour, int scale = 1) {
        drawText(picture_, x, y, text, colour, scale);
    }

    static int textWidth(const std::string& text, int scale = 1) {
        // Without info:: the name would find this member, which would call itself without end.
        return info::textWidth(text, scale);
    }

    // Has to be the last use: the bytes move out while width and height stay, so a later pixel
    // would pass its bounds check and index an empty buffer.
    Picture take() { return std::move(picture_); }

  private:
    Picture picture_;
};

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into about `parts`.
double roundStep(double span, double parts) {
    // Needs a span and parts above zero, since the logarithm of anything else gives no usable
    // step.
    double raw = span / parts;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double normal = raw / magnitude;
    // The limits lie halfway between neighbouring choices. A span of 2,000,000 in 8 parts is
    // 250,000 raw, 2.5 after scaling, so the step is 200,000 and the span is cut into ten.
    return (normal < 1.5 ? 1 : normal < 3.5 ? 2 : normal < 7.5 ? 5 : 10) * magnitude;
}

int decimalsFor(double step) {
    // Decimals enough to show the step exactly: 0.05 gives 1.3, rounded up to 2. The 1e-9 keeps a
    // power of ten such as 0.001 at 3 should its logarithm come out a hair above.
    return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string clock(UtcMilliseconds instant, bool withMilliseconds) {
    using namespace std::chrono;
    // floor goes to the earlier midnight before 1970 too, so the time of day stays within 0 to 24
    // hours: one millisecond before 1970 is 23:59:59.999.
    sys_days day = floor<days>(instant);
    hh_mm_ss<milliseconds> time{instant - day};
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string result = text;
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, ".%03d", static_cast<int>(time.subseconds().count()));
        result += text;
    }
    return result;
}

std::string date(UtcMilliseconds instant) {
    std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(instant)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int{day.year()}, unsigned{day.month()},
                  unsigned{day.day()});
    return text;
}

std::string duration(double seconds) {
    if (seconds < 60) {
        return fixed(seconds, 3) + " s";
    }
    auto whole = static_cast<long long>(seconds);
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    }
    return std::to_string(whole / 3600) + " h " + std::to_string(whole / 60 % 60) + " min";
}

std::string titleOf(const WaterfallAxes& axes) {
    std::string title = axes.fileName + "   " + schedule::formatGeneral(axes.centreHz / 1e6) +
                        " MHz   " + schedule::formatGeneral(axes.sampleRateHz / 1e6) + " Msps   ";
    if (axes.start) {
        title += date(*axes.start) + " " + clock(*axes.start, false) + " UTC   ";
    }
    return title + duration(axes.durationSeconds);
}

// Where db lies in the range, 0 at low and 1 at high, with values beyond held at the ends: -70 in
// -100 to -40 is 0.5. The range must not be empty, as its width is the divisor.
double position(float db, spectrum::DbRange range) {
    return std::clamp((db - range.low) / (range.high - range.low), 0.0f, 1.0f);
}

void drawSpectrum(Canvas& canvas, const Layout& layout, const std::vector<float>& average,
                  spectrum::DbRange range) {
    int top = layout.spectrumTop;
    int bottom = top + layout.spectrumHeight;
    int left = layout.waterfallLeft;
    canvas.fill(left, top, left + static_cast<int>(spectrum::FFT_SIZE), bottom, PLOT_BACKGROUND);
    // A little room above the peak and below the floor.
    spectrum::DbRange shown{range.low - 3, range.high + 3};
    // y grows downwards, so a stronger level gets a smaller y. The two - 1 keep the highest level
    // on the plot's top line and the lowest on its bottom line.
    auto yOf = [&](float db) {
        return bottom - 1 - static_cast<int>(position(db, shown) * (layout.spectrumHeight - 1));
    };
    double step = roundStep(shown.high - shown.low, 3);
    for (double db = std::ceil(shown.low / step) * step; db <= shown.high; db += step) {
        int y = yOf(static_cast<float>(db));
        canvas.fill(left, y, left + static_cast<int>(spectrum::FFT_SIZE), y + 1, GRID);
        std::string label = fixed(db, 0);
        canvas.text(left - 6 - Canvas::textWidth(label), y - 4, label, BLACK);
    }
    canvas.text(4, top, "dBFS", BLACK);
    int previous = yOf(average.empty() ? shown.low : average[0]);
    for (std::size_t column = 0; column < average.size(); ++column) {
        int y = yOf(average[column]);
        int x = left + static_cast<int>(column);
        // Fills the column from the previous level to this one, so that steep slopes stay a
        // connected line.
        for (int at = std::min(previous, y); at <= std::max(previous, y); ++at) {
            canvas.pixel(x, at, BLACK);
        }
        previous = y;
    }
}

void drawFrequencyAxis(Canvas& canvas, const Layout& layout, const WaterfallAxes& axes) {
    double low = axes.centreHz - axes.sampleRateHz / 2;
    int labelsTop = layout.spectrumTop + layout.spectrumHeight;
    for (const Tick& tick : frequencyTicks(low, axes.centreHz + axes.sampleRateHz / 2)) {
        // The sampled band maps onto all the columns: with 137.5 MHz in the centre and a rate of 2
        // MHz, 137.0 MHz lies 256 columns from the left.
        int x = layout.waterfallLeft +
                static_cast<int>(std::lround((tick.value - low) / axes.sampleRateHz *
                                             static_cast<double>(spectrum::FFT_SIZE)));
        canvas.fill(x, labelsTop, x + 1, labelsTop + 5, BLACK);
        canvas.fill(x, layout.waterfallTop - 4, x + 1, layout.waterfallTop, BLACK);
        canvas.text(x - Canvas::textWidth(tick.label) / 2, labelsTop + 7, tick.label, BLACK);
    }
    canvas.text(4, labelsTop + 7, "MHz", BLACK);
}

void drawTimeAxis(Canvas& canvas, const Layout& layout, const WaterfallAxes& axes) {
    int height = layout.rows * layout.rowHeight;
    for (const Tick& tick : timeTicks(axes.start, axes.durationSeconds)) {
        int y = layout.waterfallTop +
                static_cast<int>(std::lround(tick.value / axes.durationSeconds * height));
        canvas.fill(layout.waterfallLeft - 5, y, layout.waterfallLeft, y + 1, BLACK);
        canvas.text(layout.waterfallLeft - 8 - Canvas::textWidth(tick.label), y - 4, tick.label,
                    BLACK);
    }
    canvas.text(4, layout.waterfallTop - 14, axes.start ? "UTC" : "s", BLACK);
}

void drawColourBar(Canvas& canvas, const Layout& layout, spectrum::DbRange range) {
    int left = layout.waterfallLeft + static_cast<int>(spectrum::FFT_SIZE) + BAR_GAP;
    int top = layout.waterfallTop;
    int height = layout.rows * layout.rowHeight;
    for (int y = 0; y < height; ++y) {
        // Runs from 1 at the top to 0 at the bottom; the max avoids dividing by zero for a bar one
        // pixel high.
        canvas.fill(left, top + y, left + BAR_WIDTH, top + y + 1,
                    colourFor(1.0 - static_cast<double>(y) / std::max(1, height - 1)));
    }
    double step = roundStep(range.high - range.low, 5);
    for (double db = std::ceil(range.low / step) * step; db <= range.high; db += step) {
        int y = top + static_cast<int>((range.high - db) / (range.high - range.low) * (height - 1));
        canvas.fill(left + BAR_WIDTH, y, left + BAR_WIDTH + 4, y + 1, BLACK);
        canvas.text(left + BAR_WIDTH + 7, y - 4, fixed(db, 0), BLACK);
    }
    canvas.text(left, top - 14, "dBFS", BLACK);
}

}  // namespace

void drawText(Picture& picture, int x, int y, const std::string& text, Rgb colour, int scale) {
    std::string ascii = text;
    for (char& c : ascii) {
        // The font has glyphs for printable ASCII only. Line breaks also become '?', which keeps
        // the text on one line, and a UTF-8 character beyond ASCII shows one '?' for each of its
        // bytes.
        c = c >= 32 && c < 127 ? c : '?';
    }
    // Each stroke is a quad of 64 bytes, and a character has a dozen or more: the room is grown
    // until every stroke of the text fits, so that no label loses its last strokes.
    std::vector<char> quads(ascii.size() * 64 * 16 + 64);
    int count = 0;
    for (;;) {
        // The font stops without an error when the buffer is full and returns the quads it wrote.
        // Only room left for one more quad proves that none was dropped; otherwise the text is
        // printed again into twice the room.
        count = stb_easy_font_print(0, 0, ascii.data(), nullptr, quads.data(),
                                    static_cast<int>(quads.size()));
        if (static_cast<std::size_t>(count) * 64 + 64 <= quads.size()) {
            break;
        }
        quads.resize(quads.size() * 2);
    }
    auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int py = std::max(0, y0); py < std::min(picture.height, y1); ++py) {
            for (int px = std::max(0, x0); px < std::min(picture.width, x1); ++px) {
                std::size_t at = (static_cast<std::size_t>(py) * picture.width + px) * 3;
                picture.rgb[at] = colour.r;
                picture.rgb[at + 1] = colour.g;
                picture.rgb[at + 2] = colour.b;
            }
        }
    };
    for (int quad = 0; quad < count; ++quad) {
        // Four vertices of 16 bytes (x, y, z as floats, then the colour); the first and the
        // third are opposite corners.
        float corners[2][2];
        std::memcpy(corners[0], quads.data() + quad * 64, sizeof corners[0]);
        std::memcpy(corners[1], quads.data() + quad * 64 + 32, sizeof corners[1]);
        fill(x + static_cast<int>(corners[0][0] * scale),
             y + static_cast<int>(corners[0][1] * scale),
             x + static_cast<int>(corners[1][0] * scale),
             y + static_cast<int>(corners[1][1] * scale));
    }
}

int textWidth(const std::string& text, int scale) {
    std::string copy = text;
    return stb_easy_font_width(copy.data()) * scale;
}

Layout layoutFor(std::size_t rows) {
    Layout layout;
    layout.rows = static_cast<int>(rows);
    // Shares about 300 pixels among the rows, in whole pixels: 100 rows get 3 each, 7 get 42 (294
    // in all), and above 150 each gets 1. The inner max keeps zero rows from dividing by zero.
    layout.rowHeight = std::max(1, MIN_WATERFALL_HEIGHT / std::max(1, layout.rows));
    layout.waterfallLeft = LEFT;
    layout.spectrumTop = TITLE_HEIGHT;
    layout.spectrumHeight = SPECTRUM_HEIGHT;
    layout.waterfallTop = TITLE_HEIGHT + SPECTRUM_HEIGHT + FREQUENCY_LABELS;
    layout.width = LEFT + static_cast<int>(spectrum::FFT_SIZE) + RIGHT;
    layout.height = layout.waterfallTop + layout.rows * layout.rowHeight + BOTTOM;
    return layout;
}

std::vector<Tick> frequencyTicks(double lowHz, double highHz) {
    double step = roundStep(highHz - lowHz, 8);
    int decimals = decimalsFor(step / 1e6);
    std::vector<Tick> ticks;
    // Ticks are counted as whole multiples of the step, so no rounding error builds up. From 136.5
    // MHz in steps of 0.2, ceil(682.5) = 683 gives 136.6 as the first.
    for (auto k = static_cast<long long>(std::ceil(lowHz / step));
         static_cast<double>(k) * step <= highHz; ++k) {
        double hz = static_cast<double>(k) * step;
        ticks.push_back({hz, fixed(hz / 1e6, decimals)});
    }
    return ticks;
}

std::vector<Tick> timeTicks(std::optional<UtcMilliseconds> start, double durationSeconds) {
    static constexpr double STEPS[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,  0.2,
                                       0.5,   1,     2,     5,    10,   15,   30,   60,
                                       120,   300,   600,   900,  1800, 3600, 7200, 21600};
    double step = STEPS[std::size(STEPS) - 1];
    for (double candidate : STEPS) {
        // The finest step that gives at most 8 intervals: 10.5 s takes 2 s, as 1 s would give
        // 10.5. Beyond 48 hours none fits and the 6 hours set above stay, with more ticks.
        if (durationSeconds / candidate <= 8) {
            step = candidate;
            break;
        }
    }
    // With a start, the ticks fall on round times of the clock, not on round offsets from it.
    // Counted in whole milliseconds, so that a time of day far from 1970 keeps its precision.
    auto stepMs = static_cast<std::int64_t>(std::llround(step * 1000));
    std::int64_t originMs = start ? start->time_since_epoch().count() : 0;
    // The small addition keeps the last tick when the product falls just short of a whole
    // millisecond.
    auto durationMs = static_cast<std::int64_t>(std::floor(durationSeconds * 1000 + 1e-6));
    // Rounds up to the first multiple of the step not before the start. Integer division already
    // rounds up for negative values: -1,500 by 1,000 gives -1, a tick 500 ms after the start.
    std::int64_t first = originMs >= 0 ? (originMs + stepMs - 1) / stepMs : originMs / stepMs;
    std::vector<Tick> ticks;
    for (std::int64_t k = first; k * stepMs - originMs <= durationMs; ++k) {
        std::int64_t offsetMs = k * stepMs - originMs;
        double offset = static_cast<double>(offsetMs) / 1000;
        std::string label = start ? clock(*start + std::chrono::milliseconds(offsetMs), step < 1)
                                  : fixed(offset, decimalsFor(step));
        ticks.push_back({offset, label});
    }
    return ticks;
}

Rgb colourFor(double at) {
    double scaled = std::clamp(at, 0.0, 1.0) * (VIRIDIS.size() - 1);
    // Held at the last pair, so that 1 blends fully into the final sample instead of reading past
    // it. A value of 0.3 scales to 2.4, which is 40% of the way from sample 2 to sample 3: red
    // goes from 59 towards 44 and gives 53.
    std::size_t below = std::min(static_cast<std::size_t>(scaled), VIRIDIS.size() - 2);
    double mix = scaled - static_cast<double>(below);
    auto blend = [&](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * mix));
    };
    const Rgb& a = VIRIDIS[below];
    const Rgb& b = VIRIDIS[below + 1];
    return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b)};
}

Picture drawWaterfall(const std::vector<std::vector<float>>& rows,
                      const std::vector<float>& average, spectrum::DbRange range,
                      const WaterfallAxes& axes) {
    Layout layout = layoutFor(rows.size());
    Canvas canvas(layout.width, layout.height);
    canvas.fill(0, 0, layout.width, layout.height, WHITE);
    canvas.text(layout.waterfallLeft, 8, titleOf(axes), BLACK, 2);
    drawSpectrum(canvas, layout, average, range);
    drawFrequencyAxis(canvas, layout, axes);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        int top = layout.waterfallTop + static_cast<int>(row) * layout.rowHeight;
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            int x = layout.waterfallLeft + static_cast<int>(column);
            // The same range as the colour bar's, so a colour can be read off there; the 3 dB of
            // extra room belong to the spectrum plot alone.
            canvas.fill(x, top, x + 1, top + layout.rowHeight,
                        colourFor(position(rows[row][column], range)));
        }
    }
    drawTimeAxis(canvas, layout, axes);
    drawColourBar(canvas, layout, range);
    return canvas.take();
}

std::vector<std::uint8_t> encodePng(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    // Appends, so that the encoder may hand over its output in any number of pieces.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        auto* begin = static_cast<std::uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    // The last argument is the bytes in a row, without padding, as Canvas lays them out. A failure
    // is reported as an empty vector.
    if (!stbi_write_png_to_func(append, &bytes, picture.width, picture.height, 3,
                                picture.rgb.data(), picture.width * 3)) {
        return {};
    }
    return bytes;
}

}  // namespace info
