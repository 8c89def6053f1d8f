// What a user would set a calculator's run beside: the least C++ program
// that reads two numbers from standard input and writes their sum, with
// the C++ library's streams, as a whole process (bench/processes.py).
#include <iostream>

int main()
{
    double a = 0, b = 0;
    if (!(std::cin >> a >> b))
        return 1;
    std::cout << a + b << '\n';
    return 0;
}
