// tessellor-cli: loads, dumps, converts and simulates nets without a window.
#include <QCoreApplication>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "tessellor-cli " << TESSELLOR_VERSION << "\n";
        return 0;
    }
    std::cerr << "usage: tessellor-cli --version\n";
    return 2;
}
