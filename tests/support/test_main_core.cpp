// main() of the test programs of the core libraries: a QtCore application object (so these
// tests prove that the core needs no widget toolkit) and a private configuration folder.

#include "platform/translations.h"
#include "support/temp_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    skywren::test::TempEnvironment environment;  // XDG_CONFIG_HOME and a working folder of our own
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // English whatever the desktop's language is, here and in the programs the tests start;
    // the English catalogue gives the plural forms of the counted texts.
    qputenv("LANGUAGE", "en");
    skywren::InstallTranslations();
    return RUN_ALL_TESTS();
}
