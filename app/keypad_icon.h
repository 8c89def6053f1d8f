// The keypad icon as pixels, for the window: drawn at build time from the
// keypad table by keypad_icon, the same picture as the installed icons.
#pragma once

namespace keypad {

// iconSize by iconSize pixels, four bytes each (red, green, blue, alpha),
// row by row from the top.
extern const int iconSize;
extern const unsigned char iconPixels[];

} // namespace keypad
