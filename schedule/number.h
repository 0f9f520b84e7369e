// Numbers as the schedule and the prompts read them, and as the console shows them. Both ways are
// independent of the locale.
#pragma once

#include <string>
#include <string_view>

namespace schedule {

// The longest decimal floating-point prefix of `text` after leading white space (sign, digits,
// point, fraction, exponent), a comma between digits read as the point ("2,4" is 2.4); 0.0 when
// the text does not begin with a number. Magnitudes beyond
// double give infinity, tiny ones 0.
double parseLeadingNumber(std::string_view text);

// General notation with six significant digits, as printf's "%g" prints it.
std::string formatGeneral(double value);

}  // namespace schedule
