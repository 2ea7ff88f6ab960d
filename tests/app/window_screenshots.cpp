// Saves pictures of the program's windows for review: window_screenshots <folder>.
// Run under xvfb-run so that the desktop's real fonts and style are used.

#include "app/main_window.h"
#include "app/summary_window.h"
#include "platform/application.h"
#include "platform/messages.h"
#include "platform/password_prompt.h"
#include "settings/accounts_file.h"
#include "settings/settings_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using namespace skywren;

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const QString out = argc > 1 ? QString(argv[1]) : QDir::currentPath();
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));

    std::array<TSlotTexts, kSlotCount> rows;
    rows[0] = {"ann@example.org", "ann", "secret", "pop.example.org", "110"};
    rows[1] = {"bob@example.net", "bob", "hunter2", "127.0.0.1", "1100"};
    WriteAccountsFile(rows, "");

    TfrmMain main;
    const char* sample[][5] = {{"ann@example.org", "1", "Carol Jones", "Lunch on Friday?", "2.41 Kb"},
                               {"ann@example.org", "2", "Build robot", "Nightly build #4711 passed", "14.88 Kb"},
                               {"bob@example.net", "1", "Zoë Dupré", "Photos from the trip", "1,953.13 Kb"}};
    for (const auto& r : sample) {
        auto* item = new QTreeWidgetItem(QStringList{r[0], r[1], r[2], r[3], r[4]});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        main.ListView->addTopLevelItem(item);
    }
    main.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
    main.ListView->setCurrentItem(main.ListView->topLevelItem(2));
    app.processEvents();
    main.grab().save(out + "/main.png");

    TfrmSettings settings;
    settings.show();
    settings.GrdAccounts->setCurrentCell(1, TfrmSettings::colServer);
    app.processEvents();
    settings.grab().save(out + "/settings.png");

    TfrmSummary summary;
    summary.AddLine("@@@ - ann@example.org - @@@");
    summary.AddLine("14:03:27 Connecting to: pop.example.org");
    summary.AddLine("Receiving message 1 of 2 ...");
    summary.AddLine("bob@example.net: next log-in allowed at 14:08:27");
    summary.AddLine("Mailbox in use by another client; it is tried again at the next check.");
    summary.show();
    app.processEvents();
    summary.grab().save(out + "/summary.png");

    TfrmPassword prompt;
    prompt.lblText->setText("Enter your password");
    prompt.show();
    app.processEvents();
    prompt.grab().save(out + "/password.png");

    // The question before a Delete, answered No once its picture is taken.
    QTimer::singleShot(300, &app, [&out] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(out + "/delete_question.png");
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "&No")
                    button->click();
        }
    });
    Messages().AskYesNo("1 message(s) selected.\r\nConfirm deletion ?");
    return 0;
}
