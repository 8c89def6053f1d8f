// The canvas every kit shares: the shape registry and the public
// operations, each handed to the chosen kit.
#include "platform/kits.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<const Sprite*> live;
bool canvasOpen = false;
bool inputTaken = false;
int nextId = 1;

// The chosen kit, once the canvas has opened. Shapes made, changed or
// destroyed before then, or after the kit has gone, concern no kit.
const kits::Ops* kit()
{
    return kits::chosen();
}

} // namespace

namespace kits {

const std::vector<const Sprite*>& shapes()
{
    return live;
}

} // namespace kits

Color COLOR(const char* name)
{
    Color c = {0, 0, 0};
    if (std::strcmp(name, "red") == 0)
        c = {255, 0, 0};
    else if (std::strcmp(name, "white") == 0)
        c = {255, 255, 255};
    if (kit() && kit()->colorNamed)
        kit()->colorNamed(name, c);
    return c;
}

namespace canvas {

int initCanvas(const char* title, int width, int height)
{
    kits::start().open(title, width, height);
    canvasOpen = true;
    return 0;
}

void closeCanvas()
{
    live.clear();
    canvasOpen = false;
    if (kit())
        kit()->close();
}

Input getInput()
{
    const bool first = !inputTaken;
    inputTaken = true;
    return kits::start().input(first);
}

void showFocus(const Sprite* face)
{
    if (kit())
        kit()->focus(face);
}

void wait(float seconds)
{
    double ms = static_cast<double>(seconds) * 1000.0;
    int whole = ms > 0 ? static_cast<int>(std::min(ms, 2147483647.0)) : 0;
    kits::start().pause(seconds, whole);
}

bool finishOutput()
{
    return kit() && kit()->finishOutput ? kit()->finishOutput() : true;
}

} // namespace canvas

Sprite::Sprite(Kind kind, double x, double y, double w, double h, const char* message)
    : kind_(kind), id_(nextId++), x_(x), y_(y), w_(w), h_(h), message_(message ? message : "")
{
    if (canvasOpen)
        live.push_back(this);
    if (kit())
        kit()->shapeAdded(*this);
}

Sprite::~Sprite()
{
    auto it = std::find(live.begin(), live.end(), this);
    if (it != live.end())
        live.erase(it);
    if (kit())
        kit()->shapeRemoved(*this);
}

void Sprite::setFill(bool fill, bool repaint)
{
    filled_ = fill;
    if (kit())
        kit()->fillChanged(*this, fill, repaint);
}

void Sprite::setColor(Color color, bool repaint)
{
    color_ = color;
    if (kit())
        kit()->colorChanged(*this, color, repaint);
}

Rectangle::Rectangle(double x, double y, double width, double height)
    : Sprite(Kind::Rectangle, x, y, width, height, nullptr)
{
}

Text::Text(double x, double y, const char* message)
    : Sprite(Kind::Text, x, y, 0, 0, message)
{
}
