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
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <gmock/gmock.h>

using namespace skywren;
using skywren::test::AppTest;
using skywren::test::ScopedLanguage;

namespace {

QStringList ActionTexts(const QMenu& menu)
{
    // Separators have no caption and are left out, so the list holds the menu's captions in their
    // order.
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// The room a caption takes in its control: the text as drawn (without the "&" of its shortcut)
// and what the control draws beside it.
int CaptionWidth(const QWidget& control, const QString& caption)
{
    // The '&' is removed before measuring, as it is not drawn.
    const int text = control.fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&')));
    const QStyle* style = control.style();
    // A check box adds its indicator and the gap after it.
    if (qobject_cast<const QCheckBox*>(&control))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &control) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, &control) + text;
    // A push button adds 8 pixels, and 4 more plus the icon's width when it has an icon: 60 px of
    // text with a 16 px icon needs 88.
    if (const auto* button = qobject_cast<const QPushButton*>(&control))
        return text + (button->icon().isNull() ? 0 : button->iconSize().width() + 4) + 8;
    // A tool button adds 4 pixels.
    if (qobject_cast<const QToolButton*>(&control))
        return text + 4;
    // A combo box adds the scroll bar's width and 8 pixels. Anything else, such as a label, needs
    // just its text.
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return text + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo) + 8;
    return text;
}

// The controls of window whose caption does not fit them: a caption cut off, or drawn over
// its neighbour.
QStringList CutCaptions(const QWidget& window)
{
    QStringList cut;
    auto check = [&cut](const QWidget* control, const QString& caption) {
        // A control narrower than its caption needs is listed with both widths, so a failure says
        // by how much.
        const int wanted = CaptionWidth(*control, caption);
        if (wanted > control->width())
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(control->objectName(), caption)
                       .arg(wanted)
                       .arg(control->width());
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&window) && !button->text().isEmpty())
            check(button, button->text());
    // Word-wrapped labels are left out, as they break their text over lines instead of being cut.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !label->text().isEmpty() && !label->wordWrap())
            check(label, label->text());
    // Every item of a combo box is measured, not only the one shown; a hidden combo box ends the
    // loop at once.
    for (const QComboBox* combo : window.findChildren<QComboBox*>())
        for (int i = 0; combo->isVisibleTo(&window) && i < combo->count(); ++i)
            check(combo, combo->itemText(i));
    return cut;
}

// A picture for review where SKYWREN_SCREENSHOT_DIR names a folder.
void Picture(QWidget& window, const QString& name)
{
    // Unset or empty, nothing is written, so ordinary runs leave no files.
    const QString folder = qEnvironmentVariable("SKYWREN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The folder is made if need be, and the window is grabbed into name.png inside it.
    QDir().mkpath(folder);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

TEST_F(AppTest, TheMainWindowStartsInTheDesktopsLanguage)
{
    // Each case is a LANGUAGE value and the captions it should bring. "de" and "de_DE.UTF-8" give
    // the same German captions, so region and encoding do not change the choice, and "C" falls
    // back to English.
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
        // Set for this pass only; the window is built after it, so its captions come from the
        // catalogue chosen now.
        const ScopedLanguage language(c.language);
        TfrmMain main;
        EXPECT_EQ(main.btnReceive->text(), c.receive);
        EXPECT_EQ(main.btnQuit->text(), c.quit);
        // The header text is read through the model the list view uses.
        EXPECT_EQ(main.ListView->model()->headerData(TMessageListModel::colSubject, Qt::Horizontal), c.subject);
        EXPECT_EQ(ActionTexts(*main.popupmenu), c.menu);
        EXPECT_EQ(main.mnuShow->text(), c.trayShow);
        // The title is the program's name in every language.
        EXPECT_EQ(main.windowTitle(), "Skywren");
        // A picture is taken only when the catalogue put in is the German one.
        if (language.Installed() == "de")
            Picture(main, QStringLiteral("de_main"));
    }
}

TEST_F(AppTest, EveryCaptionFitsItsControlInEveryLanguage)
{
    // English and German in turn, each with all five windows built under it.
    for (const char* name : {"en", "de"}) {
        SCOPED_TRACE(name);
        const ScopedLanguage language(name);
        TfrmMain main;
        TfrmSummary summary;
        TfrmAbout about(main.StatusText());
        TfrmSettings settings;
        TfrmPassword password;
        for (QWidget* window : std::initializer_list<QWidget*>{&main, &summary, &about, &settings, &password}) {
            // Shown first, so the layout has given each control its width and CutCaptions finds
            // the controls visible.
            window->show();
            // Joined into one string and compared with "", so a failure lists every cut caption at
            // once.
            EXPECT_EQ(CutCaptions(*window).join('\n').toStdString(), "") << window->objectName().toStdString();
            // Pictures are named by language and window, such as de_frmSettings.
            Picture(*window, QStringLiteral("%1_%2").arg(name, window->objectName()));
        }
    }
}
