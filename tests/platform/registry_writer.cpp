// A process of its own that writes the settings store again and again, for the tests of
// writers in many processes at once: registry_writer KEY NAME COUNT writes NAME = 1 .. COUNT
// under KEY, each in a write of its own. Exit status 0 when every write went through.

#include "platform/registry.h"

#include <QCoreApplication>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int count = std::atoi(argv[3]);
    try {
        for (int i = 1; i <= count; ++i) {
            skywren::TRegistry registry;
            registry.OpenKey(argv[1], true);
            registry.WriteInteger(argv[2], i);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
