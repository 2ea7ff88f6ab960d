// The window program's command line, read before any application object exists.

#include "app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace skywren;
using Action = TCommandLine::TAction;

namespace {

// Rows that give only arguments and action expect Minimized and AutostartOn to be false.
struct LineCase {
    QStringList arguments;  // after the program's name
    Action action;
    bool minimized = false;
    bool autostartOn = false;
};

class CommandLine : public testing::TestWithParam<LineCase> {};

}  // namespace

// "skywren" stands in as the program's name, as argv[0] would. AutostartOn is checked only for
// Autostart rows. Error must be empty exactly when the action is not UsageError.
TEST_P(CommandLine, IsReadAsTheProgramMeansIt)
{
    const LineCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(QStringList{"skywren"} + c.arguments);
    EXPECT_EQ(line.Action, c.action) << c.arguments.join(' ').toStdString() << ": " << line.Error;
    EXPECT_EQ(line.Minimized, c.minimized) << c.arguments.join(' ').toStdString();
    if (c.action == Action::Autostart) {
        EXPECT_EQ(line.AutostartOn, c.autostartOn) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(line.Error.empty(), c.action != Action::UsageError) << c.arguments.join(' ').toStdString();
}

// "-u" uninstalls only as the first argument. "--minimized --help" gives Help with Minimized kept.
// "-platform" and "--accounts" need a value, and "--accounts=" with nothing after it is an error.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(LineCase{{}, Action::Run}, LineCase{{"-u"}, Action::Uninstall}, LineCase{{"-U"}, Action::Uninstall},
                    // Only the first argument uninstalls, and only exactly.
                    LineCase{{"-u", "--bogus"}, Action::Uninstall}, LineCase{{"--minimized", "-u"}, Action::UsageError},
                    LineCase{{"-uninstall"}, Action::UsageError}, LineCase{{"--u"}, Action::UsageError},
                    // Words that are no options start the program as before.
                    LineCase{{"u"}, Action::Run}, LineCase{{"/u"}, Action::Run}, LineCase{{""}, Action::Run},
                    LineCase{{"--help"}, Action::Help}, LineCase{{"-h"}, Action::Help},
                    LineCase{{"--minimized", "--help"}, Action::Help, true}, LineCase{{"--version"}, Action::Version},
                    LineCase{{"--minimized"}, Action::Run, true},
                    LineCase{{"--autostart", "on"}, Action::Autostart, false, true},
                    LineCase{{"--autostart=off"}, Action::Autostart, false, false},
                    LineCase{{"--autostart"}, Action::UsageError}, LineCase{{"--autostart", "yes"}, Action::UsageError},
                    LineCase{{"--bogus"}, Action::UsageError}, LineCase{{"-x"}, Action::UsageError},
                    // The toolkit's own options pass, with their values.
                    LineCase{{"-platform", "offscreen", "--minimized"}, Action::Run, true},
                    LineCase{{"--style=fusion"}, Action::Run}, LineCase{{"-reverse"}, Action::Run},
                    LineCase{{"-display", ":3"}, Action::Run}, LineCase{{"-platform"}, Action::UsageError},
                    // After "--" nothing is an option.
                    LineCase{{"--", "--bogus"}, Action::Run},
                    LineCase{{"--accounts", "a.dat", "--minimized"}, Action::Run, true},
                    LineCase{{"--accounts=a.dat", "--autostart", "on"}, Action::Autostart, false, true},
                    LineCase{{"--accounts"}, Action::UsageError}, LineCase{{"--accounts="}, Action::UsageError}));

TEST(CommandLineAccounts, TheLastFileNamedCounts)
{
    EXPECT_FALSE(ParseCommandLine({"skywren"}).AccountsFile);
    EXPECT_EQ(ParseCommandLine({"skywren", "--accounts", "a.dat", "--accounts=b.dat"}).AccountsFile, "b.dat");
    EXPECT_EQ(ParseCommandLine({"skywren", "--accounts"}).Error, "--accounts needs the name of an accounts file");
}

// Each option's spelling must appear in the usage text; the version text must match exactly,
// trailing newline included.
TEST(CommandLineTexts, UsageNamesEveryOptionAndVersionTheRelease)
{
    for (const char* option : {"--minimized", "--autostart on", "--autostart off", "-u, -U", "--help", "--version"})
        EXPECT_THAT(UsageText(), testing::HasSubstr(option));
    EXPECT_EQ(VersionText(), "Skywren 2.0.0\n");
}
