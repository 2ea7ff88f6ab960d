// The windows in the desktop's language: the catalogue chosen from LANGUAGE at start-up, the
// main window's captions in it, and every caption of every window whole in its control.

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "app_fixture.h"
#include "platform/password_prompt.h"
#include "settings/settings_dialog.h"
#include "support/scoped_language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>

using namespace skywren;
using skywren::test::AppTest;
using skywren::test::ScopedLanguage;

namespace {

QStringList ActionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// The controls of window whose caption does not fit them: a caption cut off, or drawn over
// its neighbour.
QStringList CutCaptions(const QWidget& window)
{
    QStringList cut;
    auto check = [&cut](const QWidget* control, const QString& caption) {
        const QSize wanted = control->sizeHint();
        if (wanted.width() > control->width() || wanted.height() > control->height())
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(control->objectName(), caption)
                       .arg(wanted.width())
                       .arg(wanted.height())
                       .arg(control->width())
                       .arg(control->height());
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty())
            check(button, button->text());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty() && !label->wordWrap())
            check(label, label->text());
    for (const QComboBox* combo : window.findChildren<QComboBox*>())
        if (combo->isVisibleTo(&window))
            check(combo, combo->currentText());
    return cut;
}

// A picture for review where SKYWREN_SCREENSHOT_DIR names a folder.
void Picture(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("SKYWREN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

TEST_F(AppTest, TheMainWindowStartsInTheDesktopsLanguage)
{
    const struct {
        const char* language;
        const char* receive;
        const char* quit;
        const char* subject;
        QStringList menu;
        const char* trayShow;
    } cases[] = {
        {"de",
         "&Abrufen",
         "&Beenden",
         "Betreff",
         {"Öffnen", "Abbestellen...", "Vorschau anzeigen", "Protokollfenster anzeigen", "Ausblenden"},
         "&Anzeigen"},
        {"de_DE.UTF-8",
         "&Abrufen",
         "&Beenden",
         "Betreff",
         {"Öffnen", "Abbestellen...", "Vorschau anzeigen", "Protokollfenster anzeigen", "Ausblenden"},
         "&Anzeigen"},
        {"en",
         "&Receive",
         "&Quit",
         "Subject",
         {"Open", "Unsubscribe...", "Show preview", "Show summary window", "Hide"},
         "&Show"},
        {"C",
         "&Receive",
         "&Quit",
         "Subject",
         {"Open", "Unsubscribe...", "Show preview", "Show summary window", "Hide"},
         "&Show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const ScopedLanguage language(c.language);
        TfrmMain main;
        EXPECT_EQ(main.btnReceive->text(), c.receive);
        EXPECT_EQ(main.btnQuit->text(), c.quit);
        EXPECT_EQ(main.ListView->model()->headerData(TMessageListModel::colSubject, Qt::Horizontal), c.subject);
        EXPECT_EQ(ActionTexts(*main.popupmenu), c.menu);
        EXPECT_EQ(main.mnuShow->text(), c.trayShow);
        // The title is the program's name in every language.
        EXPECT_EQ(main.windowTitle(), "Skywren");
        if (language.Installed() == "de")
            Picture(main, QStringLiteral("de_main"));
    }
}

TEST_F(AppTest, EveryCaptionFitsItsControlInEveryLanguage)
{
    for (const char* name : {"en", "de"}) {
        SCOPED_TRACE(name);
        const ScopedLanguage language(name);
        TfrmMain main;
        TfrmSummary summary;
        TfrmAbout about(main.StatusText());
        TfrmSettings settings;
        TfrmPassword password;
        for (QWidget* window : std::initializer_list<QWidget*>{&main, &summary, &about, &settings, &password}) {
            window->show();
            EXPECT_EQ(CutCaptions(*window), QStringList()) << window->objectName().toStdString();
            Picture(*window, QStringLiteral("%1_%2").arg(name, window->objectName()));
        }
        // Every choice of the interval fits its box, not only the one shown.
        for (int i = 0; i < settings.ComboAutoCheck->count(); ++i) {
            settings.ComboAutoCheck->setCurrentIndex(i);
            EXPECT_EQ(CutCaptions(settings), QStringList());
        }
    }
}
