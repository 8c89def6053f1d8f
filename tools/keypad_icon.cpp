// Draws the keypad icon from the keypad table that keypad_table writes, so
// that the installed icons and the window's own icon follow the table:
//
//   keypad_icon TABLE svg FILE            the scalable icon
//   keypad_icon TABLE png SIZE FILE       SIZE by SIZE pixels
//   keypad_icon TABLE source SIZE FILE    the same pixels as C++ source, the
//                                         window's icon (app/keypad_icon.h)
//
// The picture is the keypad window in its own pixel coordinates: a white
// panel in a dark rounded frame, every key a dark face at its place and size,
// and the "x^n" face red, as a pressed button flashes. The window is as large
// as the keys with the same margin on both sides of each axis.
#include "common/fail.h"

// Without libpng (the WebAssembly build's keypad_icon, run under node, and a
// cross build's without the target's libpng) it writes the window's pixels
// and the SVG alone.
#if defined(KEYPAD_ICON_PNG)
#include <png.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* flashedLabel = "x^n";
constexpr double frameWidth = 12;   // outside the window's edge
constexpr double panelRadius = 24;  // the window's corners
constexpr double viewMargin = 4;    // around the frame
constexpr int samples = 4;          // per pixel and axis

struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb frameColour = {0x37, 0x47, 0x4f};
constexpr Rgb panelColour = {0xff, 0xff, 0xff};
constexpr Rgb flashColour = {0xe5, 0x39, 0x35};

struct Box {
    double left, top, width, height, radius;
    Rgb colour;

    bool holds(double px, double py) const
    {
        if (px < left || px > left + width || py < top || py > top + height)
            return false;
        double dx = std::max({left + radius - px, px - (left + width - radius), 0.0});
        double dy = std::max({top + radius - py, py - (top + height - radius), 0.0});
        return dx * dx + dy * dy <= radius * radius;
    }
};

// The frame, the panel inside it and the faces, each drawn over the ones
// before it, and the square of window coordinates that the icon shows.
struct Picture {
    std::vector<Box> boxes;
    double viewLeft = 0, viewTop = 0, viewSize = 0;
};

std::string hex(Rgb c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Reads the faces from the table: label, x, y, width, height and two more
// fields a line, "#" lines and empty lines skipped.
Picture readTable(const char* path)
{
    std::FILE* in = std::fopen(path, "r");
    if (!in)
        console::fail(1, std::string(path) + ": " + std::strerror(errno));
    Picture picture;
    std::vector<Box> faces;
    int flashed = 0;
    char line[512];
    int number = 0;
    while (std::fgets(line, sizeof line, in)) {
        ++number;
        if (line[0] == '#' || line[0] == '\n')
            continue;
        std::vector<std::string> fields(1);
        for (const char* p = line; *p && *p != '\n'; ++p) {
            if (*p == '\t')
                fields.emplace_back();
            else
                fields.back() += *p;
        }
        double v[4] = {};
        for (int i = 0; i < 4 && fields.size() == 7; ++i) {
            char* end = nullptr;
            v[i] = std::strtod(fields[i + 1].c_str(), &end);
            if (end == fields[i + 1].c_str() || *end)
                fields.clear();
        }
        if (fields.size() != 7 || v[2] <= 0 || v[3] <= 0)
            console::fail(1, std::string(path) + ":" + std::to_string(number) + ": not a key of the keypad table");
        bool flash = fields[0] == flashedLabel;
        flashed += flash;
        Rgb colour = flash ? flashColour : frameColour;
        faces.push_back({v[0] - v[2] / 2, v[1] - v[3] / 2, v[2], v[3], std::min(v[2], v[3]) / 10, colour});
    }
    bool failed = std::ferror(in);
    std::fclose(in);
    if (failed || faces.empty())
        console::fail(1, std::string(path) + (failed ? ": read error" : ": no keys"));
    // The red face stands for a press: without it the icon would show none.
    if (flashed != 1)
        console::fail(1, std::string(path) + ": " + std::to_string(flashed) + " keys labelled \"" + flashedLabel +
                             "\", not one, to draw red");

    double right = 0, bottom = 0, left = faces[0].left, top = faces[0].top;
    for (const Box& f : faces) {
        left = std::min(left, f.left);
        top = std::min(top, f.top);
        right = std::max(right, f.left + f.width);
        bottom = std::max(bottom, f.top + f.height);
    }
    double width = right + left, height = bottom + top;
    picture.boxes.push_back({-frameWidth, -frameWidth, width + 2 * frameWidth, height + 2 * frameWidth,
                             panelRadius + frameWidth, frameColour});
    picture.boxes.push_back({0, 0, width, height, panelRadius, panelColour});
    picture.boxes.insert(picture.boxes.end(), faces.begin(), faces.end());
    picture.viewSize = std::max(width, height) + 2 * (frameWidth + viewMargin);
    picture.viewLeft = (width - picture.viewSize) / 2;
    picture.viewTop = (height - picture.viewSize) / 2;
    return picture;
}

std::string svg(const Picture& picture)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- The calculator's keypad, drawn by keypad_icon from the keypad table. -->\n";
    char text[256];
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"%g %g %g %g\">\n",
                  picture.viewLeft, picture.viewTop, picture.viewSize, picture.viewSize);
    out += text;
    out += "  <title>Calculator</title>\n";
    for (const Box& b : picture.boxes) {
        std::snprintf(text, sizeof text,
                      "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n", b.left,
                      b.top, b.width, b.height, b.radius, hex(b.colour).c_str());
        out += text;
    }
    out += "</svg>\n";
    return out;
}

// size by size pixels, four bytes each (red, green, blue, alpha), row by
// row; each pixel is the mean of samples by samples points.
std::vector<std::uint8_t> render(const Picture& picture, int size)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(size) * size * 4);
    double step = picture.viewSize / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned total[3] = {0, 0, 0};
            unsigned covered = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double px = picture.viewLeft + (x + (sx + 0.5) / samples) * step;
                    double py = picture.viewTop + (y + (sy + 0.5) / samples) * step;
                    const Box* top = nullptr;
                    for (const Box& b : picture.boxes)
                        if (b.holds(px, py))
                            top = &b;
                    if (top) {
                        total[0] += top->colour.r;
                        total[1] += top->colour.g;
                        total[2] += top->colour.b;
                        ++covered;
                    }
                }
            }
            for (unsigned channel : total)
                rgba.push_back(static_cast<std::uint8_t>(covered ? channel / covered : 0));
            rgba.push_back(static_cast<std::uint8_t>(covered * 255 / (samples * samples)));
        }
    }
    return rgba;
}

#if defined(KEYPAD_ICON_PNG)
// An 8-bit RGBA PNG of the pixels, written by libpng.
void writePng(const char* path, const std::vector<std::uint8_t>& rgba, int size)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        console::fail(1, std::string(path) + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
        console::fail(1, "out of memory");
    // libpng reports its errors by longjmp to here; nothing with a destructor
    // is made between this point and the end of the writing.
    if (setjmp(png_jmpbuf(png)))
        console::fail(1, std::string(path) + ": cannot write the image");
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::size_t row = static_cast<std::size_t>(size) * 4;
    for (int y = 0; y < size; ++y)
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written)
        console::fail(1, std::string(path) + ": write error");
}
#endif

std::string source(const std::vector<std::uint8_t>& rgba, int size)
{
    std::string out = "// The keypad icon's pixels, drawn by keypad_icon from the keypad table.\n"
                      "#include \"app/keypad_icon.h\"\n\n"
                      "namespace keypad {\n\n"
                      "const int iconSize = " +
                      std::to_string(size) +
                      ";\n"
                      "const unsigned char iconPixels[] = {";
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        out += i % 16 ? " " : "\n    ";
        out += std::to_string(rgba[i]) + ",";
    }
    out += "\n};\n\n} // namespace keypad\n";
    return out;
}

void write(const char* path, const std::string& data)
{
    std::FILE* out = std::fopen(path, "wb");
    if (!out)
        console::fail(1, std::string(path) + ": " + std::strerror(errno));
    bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (std::fclose(out) != 0 || !written)
        console::fail(1, std::string(path) + ": write error");
}

int sizeArgument(const char* text)
{
    char* end = nullptr;
    long size = std::strtol(text, &end, 10);
    if (end == text || *end || size < 1 || size > 1024)
        console::fail(1, std::string("not an icon size: ") + text);
    return static_cast<int>(size);
}

} // namespace

int main(int argc, char** argv)
{
    console::setProgramName("keypad_icon");
    if (argc == 4 && std::strcmp(argv[2], "svg") == 0) {
        write(argv[3], svg(readTable(argv[1])));
#if defined(KEYPAD_ICON_PNG)
    } else if (argc == 5 && std::strcmp(argv[2], "png") == 0) {
        int size = sizeArgument(argv[3]);
        writePng(argv[4], render(readTable(argv[1]), size), size);
#endif
    } else if (argc == 5 && std::strcmp(argv[2], "source") == 0) {
        int size = sizeArgument(argv[3]);
        write(argv[4], source(render(readTable(argv[1]), size), size));
    } else {
        std::fprintf(stderr, "usage: keypad_icon TABLE svg FILE\n"
                             "       keypad_icon TABLE png SIZE FILE\n"
                             "       keypad_icon TABLE source SIZE FILE\n");
        return 2;
    }
    return 0;
}
