#include "common/console.h"

#include <iostream>

namespace console {

void text(const char* s)
{
    std::cout << s;
}

void line(const char* s)
{
    std::cout << s << std::endl;
}

void endline()
{
    std::cout << std::endl;
}

void number(double v)
{
    if (v != v) {
        std::cout << "nan";
        return;
    }
    std::cout << v;
}

void number(int v)
{
    std::cout << v;
}

} // namespace console
