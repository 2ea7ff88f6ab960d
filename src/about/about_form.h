#pragma once
// The About window: the product's title and version, its author, and the author's e-mail
// address as a link that opens the user's mail program.

#include "about/url_label.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace skywren {

// The author's e-mail address, chosen when the program is built (SKYWREN_AUTHOR_EMAIL).
QString AuthorEmail();

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    // StatusText is the main window's status text at the time, shown as the title line.
    explicit TfrmAbout(const QString& StatusText, QWidget* parent = nullptr);

    QLabel* Image;
    QLabel* lblTitle;
    QLabel* Label4;
    QLabel* Label2;
    QLabel* Label3;
    TUrlLabel* MailLabel;
    QLabel* imgBadge;
    QPushButton* btnOk;

    void FormCreate(const QString& StatusText);
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace skywren
