// Shared part of the kit: the shape registry and the public operations,
// handing each event to the backend.
#include "platform/backend.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<const Sprite*> live;
bool canvasOpen = false;
int nextId = 1;
kitcore::Application app;

} // namespace

namespace kitcore {

const std::vector<const Sprite*>& shapes()
{
    return live;
}

const Application& application()
{
    return app;
}

} // namespace kitcore

Color COLOR(const char* name)
{
    Color c = {0, 0, 0};
    if (std::strcmp(name, "red") == 0)
        c = {255, 0, 0};
    else if (std::strcmp(name, "white") == 0)
        c = {255, 255, 255};
    backend::colorLookup(name, c);
    return c;
}

namespace canvas {

void setApplication(const char* name, const unsigned char* iconPixels, int iconSize)
{
    app = {name, iconPixels, iconSize};
}

int initCanvas(const char* title, int width, int height)
{
    backend::open(title, width, height);
    canvasOpen = true;
    return 0;
}

void closeCanvas()
{
    live.clear();
    canvasOpen = false;
    backend::close();
}

int getClick()
{
    return backend::click();
}

void wait(float seconds)
{
    double ms = static_cast<double>(seconds) * 1000.0;
    int whole = ms > 0 ? static_cast<int>(std::min(ms, 2147483647.0)) : 0;
    backend::pause(seconds, whole);
}

const char* environmentHelp()
{
    return backend::environmentHelp();
}

bool finishOutput()
{
    return backend::finishOutput();
}

} // namespace canvas

namespace {

canvas::Device wantedDevice = canvas::Device::Any;

} // namespace

void canvas::useDevice(Device device)
{
    wantedDevice = device;
}

canvas::Device kitcore::device()
{
    return wantedDevice;
}

Sprite::Sprite(Kind kind, double x, double y, double w, double h, const char* message)
    : kind_(kind), id_(nextId++), x_(x), y_(y), w_(w), h_(h), message_(message ? message : "")
{
    if (canvasOpen)
        live.push_back(this);
    backend::shapeAdded(*this);
}

Sprite::~Sprite()
{
    auto it = std::find(live.begin(), live.end(), this);
    if (it != live.end())
        live.erase(it);
    backend::shapeRemoved(*this);
}

void Sprite::setFill(bool fill, bool repaint)
{
    filled_ = fill;
    backend::fillChanged(*this, fill, repaint);
}

void Sprite::setColor(Color color, bool repaint)
{
    color_ = color;
    backend::colorChanged(*this, color, repaint);
}

Rectangle::Rectangle(double x, double y, double width, double height)
    : Sprite(Kind::Rectangle, x, y, width, height, nullptr)
{
}

Text::Text(double x, double y, const char* message)
    : Sprite(Kind::Text, x, y, 0, 0, message)
{
}
