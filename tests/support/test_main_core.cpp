// main() of the test programs of the core libraries: a QtCore application object (so these
// tests prove that the core needs no widget toolkit) and a private configuration folder.

#include "support/temp_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    skywren::test::TempEnvironment environment;  // XDG_CONFIG_HOME and a working folder of our own
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
