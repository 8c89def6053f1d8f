// The window's scale: every device pixel of the window maps back to the one
// keypad pixel that covers it, at every scale from 1 to 4 in steps of a
// thousandth, as CALCULATOR_SCALE can give it.
#include "platform/fltk/pixels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using window_pixels::devicePixel;
using window_pixels::keypadPixel;

// The scale as the window reads it from CALCULATOR_SCALE (0 where it is no
// number).
double scaleOf(const std::string& text)
{
    double value = 0;
    if (!window_pixels::parseNumber(text, value))
        return 0;
    return value;
}

std::string threeDecimals(int thousandths)
{
    std::string digits = std::to_string(thousandths);
    return digits.substr(0, 1) + "." + digits.substr(1);
}

TEST(WindowPixels, EveryDevicePixelMapsToTheKeypadPixelCoveringIt)
{
    int wrongScales = 0;
    std::string first;
    for (int thousandths = 1000; thousandths <= 4000; ++thousandths) {
        const std::string text = threeDecimals(thousandths);
        const double scale = scaleOf(text);
        ASSERT_EQ(scale, thousandths / 1000.0) << text;
        bool wrong = false;
        // Every device pixel of the 700 keypad pixels of the longer side.
        for (int d = 0; d < devicePixel(700, scale) && !wrong; ++d) {
            const int p = keypadPixel(d, scale);
            wrong = !(devicePixel(p, scale) <= d && d < devicePixel(p + 1, scale));
            if (wrong && first.empty())
                first = "at " + text + ", device pixel " + std::to_string(d) + " maps to keypad pixel " +
                        std::to_string(p) + ", which covers " + std::to_string(devicePixel(p, scale)) + " to " +
                        std::to_string(devicePixel(p + 1, scale) - 1);
        }
        wrongScales += wrong;
    }
    EXPECT_EQ(wrongScales, 0) << "scales with a device pixel mapped wrongly; the first: " << first;
}

TEST(WindowPixels, TheLeftEdgeOfLogAtAFractionalScale)
{
    // 134 / 1.072 is just below 125, and 125 * 1.072 exactly 134: device
    // pixel 134 is the first of keypad pixel 125, the left edge of "log".
    const double scale = scaleOf("1.072");
    EXPECT_EQ(devicePixel(125, scale), 134);
    EXPECT_EQ(keypadPixel(134, scale), 125);
    EXPECT_EQ(keypadPixel(133, scale), 124);
}

} // namespace
