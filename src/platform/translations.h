#pragma once
// The catalogues of the user's language. Every text shown to the user is written in English in
// the source and looked up in the catalogue at run time: the windows with tr(), the core (whose
// texts are bytes) with TrText. The English catalogue carries only the plural forms of the
// counted texts ("%n message(s) waiting"), so it is always installed; a second catalogue for the
// user's language goes on top of it.

#include "platform/exception.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <string_view>

namespace skywren {

// The user's languages for messages, most wanted first, as the desktop sets them: LANGUAGE (a
// list joined by ':'), else the first of LC_ALL, LC_MESSAGES and LANG that is set. Each entry
// is cut to its language and country ("de_DE.UTF-8@euro" gives "de_DE"); empty entries go.
QStringList UserLanguages();

// The folder of the compiled catalogues: the installed one beside the program
// (bin/../share/skywren/translations) when it is there, else the build tree's.
QString TranslationsFolder();

// Installs the English catalogue and the catalogue of the first of languages that has one
// (English, "C" and "POSIX" stop the search: they need none), with Qt's own texts for that
// language where the system has them. Returns the language installed: "en" when it is English.
// Needs the application object; the catalogues live as long as it does.
QString InstallTranslations(const QStringList& languages = UserLanguages());

// The text in the user's language as UTF-8 bytes. The build's lupdate reads TrText as
// QCoreApplication::translate.
std::string TrText(const char* context, const char* text);

// The same for a text that is not written at the call: one marked where it is written with
// QT_TRANSLATE_NOOP(context, text), or with QT_TRANSLATE_N_NOOP for a counted text, where
// n >= 0 picks the plural form and fills in %n.
std::string TrMarked(const char* context, const char* text, int n = -1);

// A marked text in the user's language with %1 to %9 filled in, in one pass (a value that holds
// "%2" stays as it is). The values are bytes, shown as the windows show them.
std::string TrFilled(const char* context, const char* text, std::initializer_list<std::string_view> values, int n = -1);

// A marked text with %1 to %9 filled in, both as written (the values' bytes as they are, for
// what is stored or read by scripts) and in the user's language (as TrFilled makes it).
TTwoTexts TrBoth(const char* context, const char* text, std::initializer_list<std::string_view> values = {});

}  // namespace skywren
