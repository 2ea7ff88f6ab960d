/*
 * Reads the user's languages from the environment, finds the catalogue folder, and installs the
 * English catalogue plus the first matching language with Qt's own texts. The Tr functions
 * translate through QCoreApplication and return UTF-8 bytes. TrFilled and TrBoth replace %1 to %9
 * in one pass, so an inserted value is never scanned again. The translators are parented to the
 * application object.
 */
#include "platform/translations.h"

#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

#ifndef SKYWREN_TRANSLATIONS_BUILD_DIR
// Lets the file compile when the build gives no folder; TranslationsFolder then falls back to an
// empty string.
#define SKYWREN_TRANSLATIONS_BUILD_DIR ""
#endif

namespace skywren {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"
QString LanguageOf(QString entry)
{
    // Cuts at the first '.' or '@'. The result is trimmed, so an entry of blanks becomes empty and
    // is dropped.
    const qsizetype cut = entry.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        entry.truncate(cut);
    return entry.trimmed();
}

bool NeedsNoCatalogue(const QString& language)
{
    // "en" and every "en_XX" need no catalogue of their own, because the English one is always
    // installed.
    return language == QLatin1String("C") || language == QLatin1String("POSIX") || language == QLatin1String("en") ||
           language.startsWith(QLatin1String("en_"));
}

bool Install(const QString& folder, const QString& fileName)
{
    // A translator that fails to load or install is deleted at once; one that succeeds is owned by
    // the application object.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(fileName, folder) && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}

}  // namespace

QStringList UserLanguages()
{
    QStringList entries;
    const QString languages = qEnvironmentVariable("LANGUAGE");
    if (!languages.isEmpty()) {
        // An empty item, as in "de::fr", becomes an empty entry, which the loop below drops.
        entries = languages.split(QLatin1Char(':'));
    } else {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const QString value = qEnvironmentVariable(variable);
            if (!value.isEmpty()) {
                entries.append(value);
                // Only the first variable that is set counts: LANG is read only when LC_ALL and
                // LC_MESSAGES are unset or empty.
                break;
            }
        }
    }
    QStringList result;
    for (const QString& entry : entries) {
        const QString language = LanguageOf(entry);
        if (!language.isEmpty())
            result.append(language);
    }
    return result;
}

QString TranslationsFolder()
{
    if (QCoreApplication::instance() != nullptr) {
        const QString installed =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/skywren/translations"));
        // The folder counts only when it holds skywren_en.qm, which every run installs. The path
        // is relative to the executable's folder.
        if (QFileInfo::exists(installed + QStringLiteral("/skywren_en.qm")))
            return QDir::cleanPath(installed);
    }
    return QStringLiteral(SKYWREN_TRANSLATIONS_BUILD_DIR);
}

QString InstallTranslations(const QStringList& languages)
{
    const QString folder = TranslationsFolder();
    // English goes first on every run, so plural forms work whether or not another catalogue lands
    // on top; its result is not checked.
    Install(folder, QStringLiteral("skywren_en"));
    for (const QString& language : languages) {
        // An English entry ends the search, so a later language is never tried: "en_GB:de" gives
        // "en".
        if (NeedsNoCatalogue(language))
            return QStringLiteral("en");
        // "de_AT" takes skywren_de_AT.qm, else skywren_de.qm
        QStringList names{language};
        const qsizetype underscore = language.indexOf(QLatin1Char('_'));
        if (underscore > 0)
            names.append(language.left(underscore));
        for (const QString& name : names) {
            if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("skywren_%1.qm").arg(name))))
                continue;
            // Qt's own texts first (the buttons of its dialogs), ours on top of them.
            Install(QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral("qtbase_%1").arg(name));
            // If this load fails, the next name (the language without its country) or the next
            // language is tried.
            if (Install(folder, QStringLiteral("skywren_%1").arg(name)))
                return name;
        }
    }
    return QStringLiteral("en");
}

std::string TrText(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text).toStdString();
}

std::string TrMarked(const char* context, const char* text, int n)
{
    return QCoreApplication::translate(context, text, nullptr, n).toStdString();
}

std::string TrFilled(const char* context, const char* text, std::initializer_list<std::string_view> values, int n)
{
    const QString translated = QCoreApplication::translate(context, text, nullptr, n);
    QString out;
    for (qsizetype i = 0; i < translated.size(); ++i) {
        const QChar c = translated.at(i);
        // Only % followed by 1 to 9 is a placeholder; "%0", "%%" and a final '%' are copied as
        // they are. A number past the values, such as %3 with two values, stays as written.
        if (c == u'%' && i + 1 < translated.size() && translated.at(i + 1) >= u'1' && translated.at(i + 1) <= u'9') {
            // '3' gives index 2.
            const std::size_t which = static_cast<std::size_t>(translated.at(i + 1).unicode() - u'1');
            if (which < values.size()) {
                out += ToDisplay(*(values.begin() + which));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out.toStdString();
}

TTwoTexts TrBoth(const char* context, const char* text, std::initializer_list<std::string_view> values)
{
    // The text as written, filled in one pass over its bytes, so a value is never re-encoded.
    std::string english;
    for (const char* c = text; *c != '\0'; ++c) {
        // c[1] may be the terminating NUL, which fails the digit test, so a final '%' is copied
        // and the loop then ends.
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9' && static_cast<size_t>(c[1] - '1') < values.size()) {
            english += *(values.begin() + (c[1] - '1'));
            ++c;
            continue;
        }
        english += *c;
    }
    // The first text never goes through the catalogue; the second is TrFilled with n = -1.
    return {std::move(english), TrFilled(context, text, values)};
}

}  // namespace skywren
