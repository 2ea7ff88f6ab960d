#include "platform/translations.h"
#include "support/scoped_language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace skywren;

namespace {

// Sets the locale variables for one case and restores them after.
class LocaleVariables {
public:
    LocaleVariables(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const char* name : kNames) {
            saved_.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
        for (const auto& [name, value] : values)
            qputenv(name, value);
    }
    ~LocaleVariables()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace

TEST(Translations, UserLanguagesAsTheDesktopSetsThem)
{
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        QStringList expected;
    } cases[] = {
        {{}, {}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de_DE"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR@euro"}}, {"fr_FR"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "C.UTF-8"}}, {"C"}},
        // LANGUAGE, a list, goes before the locale.
        {{{"LANGUAGE", "de:en_GB"}, {"LC_ALL", "C"}}, {"de", "en_GB"}},
        {{{"LANGUAGE", ":de_AT::"}}, {"de_AT"}},
        // An empty LANGUAGE is no choice: the locale decides.
        {{{"LANGUAGE", ""}, {"LANG", "de_CH.UTF-8"}}, {"de_CH"}},
    };
    for (const auto& c : cases) {
        const LocaleVariables variables(c.variables);
        EXPECT_EQ(UserLanguages(), c.expected) << c.expected.join(',').toStdString();
    }
}

TEST(Translations, TheFirstLanguageWithACatalogueIsInstalled)
{
    const struct {
        const char* language;
        const char* installed;
        const char* gotMail;
    } cases[] = {
        {"de", "de", "Sie haben Post!"},
        {"de_AT.UTF-8", "de", "Sie haben Post!"},  // the country's own is missing: the language's
        {"fr:de", "de", "Sie haben Post!"},        // none for French
        {"en_GB:de", "en", "You've got mail !"},   // English needs none and ends the search
        {"C", "en", "You've got mail !"},
        {"POSIX:de", "en", "You've got mail !"},
        {"fr", "en", "You've got mail !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const test::ScopedLanguage language(c.language);
        EXPECT_EQ(language.Installed(), c.installed);
        EXPECT_EQ(TrText("skywren", "You've got mail !"), c.gotMail);
    }
    EXPECT_EQ(TrText("skywren", "You've got mail !"), "You've got mail !");
}

TEST(Translations, TheCataloguesAreFoundFromTheBuildTree)
{
    const QString folder = TranslationsFolder();
    EXPECT_TRUE(QFileInfo::exists(folder + "/skywren_en.qm")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + "/skywren_de.qm")) << folder.toStdString();
}

TEST(Translations, ValuesAreFilledInInOnePass)
{
    // A value that holds a placeholder stays as it is; a placeholder without a value too.
    EXPECT_EQ(TrFilled("test", "%1 and %2", {"%2", "b"}), "%2 and b");
    EXPECT_EQ(TrFilled("test", "%1, %3 and %2", {"a", "b"}), "a, %3 and b");
    EXPECT_EQ(TrFilled("test", "100%1", {"%"}), "100%");
    // Bytes that are no UTF-8 are shown as the windows show them (Latin-1).
    EXPECT_EQ(TrFilled("test", "<%1>", {"caf\xe9"}), "<caf\xc3\xa9>");
}

// A failure's text twice: as written, with the values' bytes as they came (what is stored and
// what scripts read), and in the user's language for showing it.
TEST(Translations, BothTextsOfAFailure)
{
    const struct {
        const char* language;
        const char* text;
        std::initializer_list<std::string_view> values;
        std::string english;
        std::string shown;
    } cases[] = {
        {"en",
         "%1 refused to encrypt the connection: %2",
         {"pop.x", "-ERR caf\xe9 %1"},
         "pop.x refused to encrypt the connection: -ERR caf\xe9 %1",
         "pop.x refused to encrypt the connection: -ERR caf\xc3\xa9 %1"},
        {"de",
         "%1 refused to encrypt the connection: %2",
         {"pop.x", "-ERR no"},
         "pop.x refused to encrypt the connection: -ERR no",
         "pop.x lehnte es ab, die Verbindung zu verschlüsseln: -ERR no"},
        {"de", "Connection closed", {}, "Connection closed", "Verbindung geschlossen"},
        {"de",
         "a text with no translation: %1",
         {"x"},
         "a text with no translation: x",
         "a text with no translation: x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const test::ScopedLanguage language(c.language);
        const TTwoTexts texts = TrBoth("pop3", c.text, c.values);
        EXPECT_EQ(texts.English, c.english);
        EXPECT_EQ(texts.Shown, c.shown);
        // An error made of them says the English text and shows the other.
        const Exception error(texts);
        EXPECT_STREQ(error.what(), c.english.c_str());
        EXPECT_EQ(ShownText(error), c.shown);
    }
    EXPECT_EQ(ShownText(std::runtime_error("plain")), "plain");
}
