// The waterfall as a picture: the rows of dB and the axes' values in, pixels out, and only at the
// end a PNG. Frequency runs across (centre - rate/2 at the left), time down (the start at the
// top), the average spectrum above, a colour bar in dB beside.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsp/spectrum.h"

namespace info {

using UtcMilliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// What the axes and the title say.
struct WaterfallAxes {
    std::string fileName;
    double centreHz = 0;
    double sampleRateHz = 0;
    std::optional<UtcMilliseconds> start;  // the UTC clock on the time axis; seconds without it
    double durationSeconds = 0;            // of what the rows cover, top to bottom
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, three bytes a pixel
};

// Where the parts of a picture of `rows` rows lie.
struct Layout {
    int width = 0;
    int height = 0;
    int waterfallLeft = 0;  // the x of column 0: one pixel a column
    int waterfallTop = 0;
    int rowHeight = 0;  // pixels a row, so that a short capture still draws a tall picture
    int rows = 0;
    int spectrumTop = 0;
    int spectrumHeight = 0;
};
Layout layoutFor(std::size_t rows);

// A labelled value on an axis: hertz across, seconds from the start down.
struct Tick {
    double value = 0;
    std::string label;
};
// Round values in MHz between the two edges, about eight of them.
std::vector<Tick> frequencyTicks(double lowHz, double highHz);
// Round times over the duration: the UTC clock where the start is known, seconds from the start
// where it is not.
std::vector<Tick> timeTicks(std::optional<UtcMilliseconds> start, double durationSeconds);

// The colour of a value in the colour map, 0 (the range's low end) to 1: viridis, whose lightness
// rises with the value, so that the picture also reads in grey.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};
Rgb colourFor(double position);

Picture drawWaterfall(const std::vector<std::vector<float>>& rows,
                      const std::vector<float>& average, spectrum::DbRange range,
                      const WaterfallAxes& axes);

// ASCII text with its top left corner at (x, y), every stroke of it (anything else shows as '?'),
// and how wide it is drawn.
void drawText(Picture& picture, int x, int y, const std::string& text, Rgb colour, int scale = 1);
int textWidth(const std::string& text, int scale = 1);

// The picture as a PNG file's bytes.
std::vector<std::uint8_t> encodePng(const Picture& picture);

}  // namespace info
