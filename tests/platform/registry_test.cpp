#include "platform/exception.h"
#include "platform/registry.h"
#include "support/temp_environment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace skywren;

namespace {

QByteArray StoreText()
{
    QFile file(TRegistry::StoreFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteStore(const QByteArray& text)
{
    QFile file(TRegistry::StoreFileName());
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

TEST(Registry, LivesUnderXdgConfigHome)
{
    test::ScopedWorkDir dir;
    EXPECT_EQ(TRegistry::StoreFileName(), dir.File("config/skywren/registry"));
}

TEST(Registry, OpenWithoutCreateFailsOnAMissingKeyAndCreatesNothing)
{
    test::ScopedWorkDir dir;
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Skywren", false));
    EXPECT_FALSE(QFile::exists(TRegistry::StoreFileName()));
    EXPECT_TRUE(reg.OpenKey("Software\\Skywren", true));
    EXPECT_TRUE(TRegistry().KeyExists("software\\SKYWREN"));  // keys ignore letter case
}

TEST(Registry, IntegersRoundTripAndKeepTheirTypeInReadableText)
{
    test::ScopedWorkDir dir;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", true));
    EXPECT_FALSE(reg.ValueExists("AutoCheck"));
    reg.WriteInteger("AutoCheck", 5);
    reg.WriteInteger("Other", -1);
    reg.WriteInteger("AutoCheck", 4);

    TRegistry again;
    ASSERT_TRUE(again.OpenKey("Software\\Skywren", false));
    EXPECT_TRUE(again.ValueExists("AutoCheck"));
    EXPECT_EQ(again.ReadInteger("AutoCheck"), 4);
    EXPECT_EQ(again.ReadInteger("Other"), -1);
    EXPECT_TRUE(StoreText().contains("[Software\\Skywren]\nAutoCheck=dword:00000004\nOther=dword:ffffffff\n"))
        << StoreText().toStdString();
}

TEST(Registry, AValueOfAnotherTypeFailsToReadAsAnInteger)
{
    test::ScopedWorkDir dir;
    WriteStore("[Software\\Skywren]\nAutoCheck=\"5\"\nBad=dword:12\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
    EXPECT_TRUE(reg.ValueExists("AutoCheck"));
    for (const char* name : {"AutoCheck", "Bad", "Missing"}) {
        try {
            reg.ReadInteger(name);
            ADD_FAILURE() << name << " read as an integer";
        } catch (const ERegistryException& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + name + "'");
        }
    }
}

TEST(Registry, DeleteKeyRemovesEverythingBeneathAndKeepsTheRest)
{
    test::ScopedWorkDir dir;
    WriteStore("; kept\n[Software\\Other]\nX=dword:00000001\n[Software\\Skywren]\nAutoCheck=dword:00000001\n"
               "garbage line kept\n[Software\\Skywren\\Sub]\nY=dword:00000002\n[Software\\SkywrenPlus]\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software", false));
    EXPECT_TRUE(reg.DeleteKey("Skywren"));
    EXPECT_FALSE(reg.DeleteKey("Skywren"));
    TRegistry check;
    EXPECT_FALSE(check.KeyExists("Software\\Skywren"));
    EXPECT_FALSE(check.KeyExists("Software\\Skywren\\Sub"));
    EXPECT_TRUE(check.KeyExists("Software\\SkywrenPlus"));
    ASSERT_TRUE(check.OpenKey("Software\\Other", false));
    EXPECT_EQ(check.ReadInteger("X"), 1);
    EXPECT_TRUE(StoreText().startsWith("; kept\n"));
    EXPECT_FALSE(StoreText().contains("garbage line kept"));
}

TEST(Registry, UnknownLinesSurviveAWrite)
{
    test::ScopedWorkDir dir;
    WriteStore("[Software\\Skywren]\n@@ strange @@\nName=\"text\"\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Skywren", false));
    reg.WriteInteger("AutoCheck", 0);
    EXPECT_TRUE(StoreText().contains("@@ strange @@\nName=\"text\"\nAutoCheck=dword:00000000\n"));
}
