#pragma once
// The modal password prompt: a label with the question, a 15-character masked field, OK and Cancel.

#include <QCoreApplication>
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace skywren {

class TfrmPassword : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TfrmPassword)

public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    QLabel* lblText;
    QLineEdit* EdtPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Shows the prompt modally; the typed text after OK, an empty text otherwise.
std::string AskPasswordDialog(const std::string& prompt);

}  // namespace skywren
