// Saves pictures of the program's windows for review: window_screenshots <folder>.
// Run under xvfb-run so that the desktop's real fonts and style are used; LANGUAGE=de gives the
// German windows.

#include "about/about_form.h"
#include "app/main_window.h"
#include "app/message_list_model.h"
#include "app/summary_window.h"
#include "mail/message_preview.h"
#include "mail/preview_loader.h"
#include "oauth/oauth_account.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/password_prompt.h"
#include "platform/translations.h"
#include "settings/accounts_file.h"
#include "settings/settings_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace {

// A picture of window with the keyboard's focus on widget, the window active as on a desktop.
void SaveWithFocus(QWidget& window, QWidget* widget, const QString& path)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    widget->setFocus(Qt::TabFocusReason);
    // As after a Tab: styles draw the focus once the keyboard has moved it.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    QApplication::processEvents();
    window.grab().save(path);
}

}  // namespace

using namespace skywren;

namespace {

// Lets the windows draw and the tooltip fade in.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    InstallTranslations();  // the windows in the language LANGUAGE names, as the program shows them
    const QString out = argc > 1 ? QString(argv[1]) : QDir::currentPath();
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));

    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"ann@example.org", "ann", "secret", "pop.example.org", "110"};
    rows[1] = {"bob@example.net", "bob", "hunter2", "127.0.0.1", "1100"};
    rows[2] = {"dan@outlook.com", "dan@outlook.com", "", "outlook.office365.com", "995"};
    WriteAccountsFile(rows, "");
    oauth::TOAuthSettings microsoft;
    microsoft.Provider = "microsoft";
    oauth::WriteOAuthSettings("dan@outlook.com", microsoft);

    TfrmMain main;
    main.Previews->Delay = 1000000000;  // no server is asked: the pane's text is set below
    const struct {
        const char* account;
        int number;
        const char* from;
        const char* subject;
        int32_t bytes;
    } sample[] = {{"ann@example.org", 1, "Carol Jones", "Lunch on Friday?", 2468},
                  {"ann@example.org", 2, "Build robot", "Nightly build #4711 passed", 15237},
                  {"bob@example.net", 1, "Zoë Dupré", "Photos from the trip", 2000000},
                  {"bob@example.net", 2, "Scanner", "Scans of the contract, all 40 pages", 20971520}};
    for (const auto& r : sample) {
        TMessageRow row;
        row.Account = r.account;
        row.Number = r.number;
        row.DisplayFrom = r.from;
        row.DisplaySubject = r.subject;
        row.Bytes = r.bytes;
        if (r.number == 2) {
            row.Warnings = {
                {kWarnDmarcFail, "mx.example.org reports that the DMARC check failed"},
                {kWarnReplyToDomain, "Replies go to robot@builds.example.net, not to the sender's domain example.org"}};
            row.Unsubscribe = {"https://lists.example.org/u/4711", true, "", "Nightly builds (nightly.example.org)"};
        }
        main.ListModel->Add(row);
    }
    main.ListModel->setData(main.ListModel->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    main.ListView->setCurrentIndex(main.ListModel->index(1, 0));
    // The pane's text as a preview of this message makes it: quoted-printable UTF-8, a tab and
    // a right-to-left override shown as marks.
    const std::string message = "Content-Type: text/plain; charset=utf-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                "Build #4711 passed on all 12 platforms =E2=80=93 42 s faster.\r\n\r\n"
                                "Tests:\t1 832 passed, 0 failed\r\n"
                                "Artifacts: nightly-=E2=80=AEexe.pdf\r\n";
    main.MemoPreview->setPlainText(
        QString::fromStdString(PreviewDisplayText(MessagePreviewText(message, kPreviewLines), kPreviewLines)));
    main.show();
    app.processEvents();
    main.grab().save(out + "/main.png");
    // Where the keyboard's focus is, in every window.
    SaveWithFocus(main, main.ListView, out + "/focus_main_list.png");
    SaveWithFocus(main, main.btnDelete, out + "/focus_main_delete.png");
    main.ListView->setFocus();
    main.ListModel->sort(TMessageListModel::colSize, Qt::DescendingOrder);
    main.ListView->header()->setSortIndicator(TMessageListModel::colSize, Qt::DescendingOrder);
    main.resize(760, 283);
    app.processEvents();
    main.grab().save(out + "/main_sorted_wide.png");
    main.hide();

    // The reasons of the warned row as its tooltip, and the list's menu for it.
    const QRect mark = main.ListView->visualRect(main.ListModel->index(1, TMessageListModel::colWarning));
    QHelpEvent tip(QEvent::ToolTip, mark.center(), main.ListView->viewport()->mapToGlobal(mark.center()));
    QApplication::sendEvent(main.ListView->viewport(), &tip);
    app.processEvents();
    Wait(200);
    main.screen()->grabWindow(0).save(out + "/main_warning_tip.png");
    QToolTip::hideText();
    main.popupmenuPopup();
    main.popupmenu->popup(main.ListView->viewport()->mapToGlobal(mark.center()));
    Wait(200);
    main.popupmenu->grab().save(out + "/main_menu.png");
    main.popupmenu->hide();

    TfrmSettings settings;
    settings.show();
    settings.GrdAccounts->setCurrentCell(1, TfrmSettings::colServer);
    app.processEvents();
    settings.grab().save(out + "/settings.png");
    SaveWithFocus(settings, settings.GrdAccounts, out + "/focus_settings_grid.png");
    settings.GrdAccounts->setCurrentCell(1, TfrmSettings::colAccount);
    SaveWithFocus(settings, settings.Edits[1], out + "/focus_settings_password.png");
    SaveWithFocus(settings, settings.Edits[2], out + "/focus_settings_empty_password.png");
    SaveWithFocus(settings, settings.GrdAccounts, out + "/focus_settings_empty_cell.png");
    settings.GrdAccounts->setCurrentCell(2, TfrmSettings::colAddress);
    QApplication::processEvents();
    settings.grab().save(out + "/focus_settings_empty_cell.png");
    SaveWithFocus(settings, settings.CheckPass, out + "/focus_settings_box.png");
    SaveWithFocus(settings, settings.ComboAutoCheck, out + "/focus_settings_autocheck.png");
    SaveWithFocus(settings, settings.btnOK, out + "/focus_settings_save.png");
    // The row of an account that signs in with OAuth 2.0: "Sign in..." for it.
    settings.GrdAccounts->setCurrentCell(2, TfrmSettings::colServer);
    app.processEvents();
    settings.grab().save(out + "/settings_oauth.png");
    settings.hide();

    TfrmSummary summary;
    summary.AddLine("@@@ - ann@example.org - @@@");
    summary.AddLine("14:03:27 Connecting to: pop.example.org");
    summary.AddLine("Receiving message 1 of 2 ...");
    summary.AddLine("bob@example.net: next log-in allowed at 14:08:27");
    summary.AddLine("Mailbox in use by another client; it is tried again at the next check.");
    summary.show();
    app.processEvents();
    summary.grab().save(out + "/summary.png");
    SaveWithFocus(summary, summary.btnCancel, out + "/focus_summary_stop.png");
    SaveWithFocus(summary, summary.Memo, out + "/focus_summary_log.png");
    summary.hide();

    TfrmAbout about(kVersionText);
    SaveWithFocus(about, about.btnOk, out + "/focus_about_ok.png");
    SaveWithFocus(about, about.MailLabel, out + "/focus_about_link.png");
    about.hide();

    TfrmPassword prompt;
    prompt.lblText->setText("Enter your password");
    prompt.show();
    app.processEvents();
    prompt.grab().save(out + "/password.png");
    SaveWithFocus(prompt, prompt.EdtPassword, out + "/focus_password.png");
    prompt.hide();

    // The question before a Delete, answered No once its picture is taken.
    QTimer::singleShot(300, &app, [&out] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(out + "/delete_question.png");
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "&No")
                    button->click();
        }
    });
    // The question as Delete asks it, in the language of the run.
    Messages().AskYesNo(
        QCoreApplication::translate("TfrmMain", "%n message(s) selected.\r\nConfirm deletion ?", nullptr, 1)
            .toStdString());
    return 0;
}
