// main() of every test program: a real application object (offscreen unless the
// environment says otherwise) and a private configuration folder.

#include "platform/application.h"
#include "platform/translations.h"
#include "support/temp_environment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    skywren::test::TempEnvironment environment;  // XDG_CONFIG_HOME and a working folder of our own
    testing::InitGoogleTest(&argc, argv);
    skywren::TApplication app(argc, argv);
    // English whatever the desktop's language is, here and in the programs the tests start;
    // the English catalogue gives the plural forms of the counted texts.
    qputenv("LANGUAGE", "en");
    skywren::InstallTranslations();
    return RUN_ALL_TESTS();
}
