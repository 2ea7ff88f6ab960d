#include "platform/messages.h"

#include "platform/password_prompt.h"
#include "platform/text.h"

#include <QApplication>
#include <QMessageBox>

namespace skywren {

namespace {
TMessageService gDefaultService;
TMessageService* gService = nullptr;
}  // namespace

void TMessageService::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, ToDisplay(text), QMessageBox::Ok);
    box.exec();
}

bool TMessageService::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, kApplicationTitle, ToDisplay(text), QMessageBox::Yes | QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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
