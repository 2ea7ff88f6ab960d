// Shows the About window and saves a picture of it, for looking at on a real display
// server (e.g. under xvfb-run). The second picture has the mouse over the e-mail link.

#include "about/about_form.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    skywren::TfrmAbout form(QStringLiteral("Skywren v2.0.0"));
    int rc = 0;
    QTimer::singleShot(300, &form, [&] {
        if (!form.grab().save(path))
            rc = 1;
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), form.MailLabel->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(form.MailLabel, &enter);
        QString hover = path;
        hover.replace(QLatin1String(".png"), QLatin1String("-hover.png"));
        if (!form.grab().save(hover))
            rc = 1;
        form.btnOkClick();
    });
    form.exec();
    return rc;
}
