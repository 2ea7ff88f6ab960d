/*
 * Builds the fixed-size password dialog and runs it modally. AskPasswordDialog parents the dialog
 * to the window that DialogParent picks and lifts it above windows that stay on top. It then shows
 * the prompt and turns the typed text back into a std::string. Closing the dialog any way other
 * than OK gives an empty text, which callers read as no answer.
 */
#include "platform/password_prompt.h"

#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace skywren {

TfrmPassword::TfrmPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("frmPassword");
    setWindowTitle(kApplicationTitle);
    setFont(DesignFont());
    // Size and position are in fixed pixels, and the children below are placed by absolute
    // geometry rather than by a layout, so any widget that is moved needs new coordinates.
    setFixedSize(198, 96);
    move(268, 222);

    lblText = new QLabel(this);
    lblText->setObjectName("lblText");
    lblText->setFont(DesignFont(true));
    lblText->setGeometry(8, 8, 182, 17);

    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName("EdtPassword");
    EdtPassword->setGeometry(8, 32, 129, 21);
    // The field takes at most 15 characters, so a longer password cannot be entered.
    EdtPassword->setMaxLength(15);
    EdtPassword->setEchoMode(QLineEdit::Password);

    btnOk = new QPushButton(tr("OK"), this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(8, 64, 75, 25);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(112, 64, 75, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects as well

    lblText->setBuddy(EdtPassword);  // a screen reader names the edit by the prompt
    setTabOrder(EdtPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
    EdtPassword->setFocus();
}

std::string AskPasswordDialog(const std::string& prompt)
{
    TfrmPassword dialog(DialogParent());
    KeepAboveOnTopWindows(dialog);
    dialog.lblText->setText(ToDisplay(prompt));
    // Cancel, Esc and the close box all reject.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return FromDisplay(dialog.EdtPassword->text());
}

}  // namespace skywren
