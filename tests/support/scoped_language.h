#pragma once
// The program's texts in another language for one test: sets LANGUAGE as the desktop would and
// installs the catalogues the program would install for it; puts English back at the end.

#include "platform/translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace skywren::test {

class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* language) : saved_(qgetenv("LANGUAGE"))
    {
        qputenv("LANGUAGE", language);
        Reinstall();
    }
    ~ScopedLanguage()
    {
        qputenv("LANGUAGE", saved_);
        Reinstall();
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    // The language installed: "en" when English.
    const QString& Installed() const { return installed_; }

private:
    void Reinstall()
    {
        for (QTranslator* translator :
             QCoreApplication::instance()->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        installed_ = InstallTranslations();
    }

    QByteArray saved_;
    QString installed_;
};

}  // namespace skywren::test
