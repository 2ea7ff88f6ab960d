#include "platform/messages.h"

#include "platform/password_prompt.h"
#include "platform/text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace skywren {

namespace {
TMessageService gDefaultService;
TMessageService* gService = nullptr;

// Longer texts (a server's reply can be anything) are cut so that the box stays on the screen.
constexpr qsizetype kMaxBoxText = 2000;

// A box's text is always plain: a reply that looks like markup is shown as it stands.
void SetBoxText(QMessageBox& box, const std::string& text)
{
    QString shown = ToDisplay(text);
    if (shown.size() > kMaxBoxText)
        shown = shown.left(kMaxBoxText) + QChar(0x2026);
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
}

}  // namespace

void TMessageService::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, QString(), QMessageBox::Ok);
    SetBoxText(box, text);
    box.exec();
}

bool TMessageService::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, kWarningTitle, QString(), QMessageBox::NoButton);
    SetBoxText(box, text);
    box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&No", QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() != no && box.clickedButton() != nullptr;
}

std::string TMessageService::AskPassword(const std::string& prompt)
{
    return AskPasswordDialog(prompt);
}

TMessageService& Messages()
{
    return gService ? *gService : gDefaultService;
}

void SetMessageService(TMessageService* service)
{
    gService = service;
}

}  // namespace skywren
