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

// A window the user can see, which a box may belong to.
bool Visible(const QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    switch (window->windowType()) {
    case Qt::ToolTip:
    case Qt::Popup:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

bool StaysOnTop(const QWidget* window)
{
    return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace

QWidget* DialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget(); Visible(modal))
        return modal;
    // A window that stays on top of the others is in front of whatever is active beneath it;
    // a box that belongs to it is kept above it by the window manager.
    QWidget* any = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!Visible(window))
            continue;
        if (StaysOnTop(window))
            return window;
        if (!any)
            any = window;
    }
    if (QWidget* active = QApplication::activeWindow(); Visible(active))
        return active;
    return any;
}

void KeepAboveOnTopWindows(QWidget& dialog)
{
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &dialog && Visible(window) && StaysOnTop(window)) {
            dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            return;
        }
    }
}

void TMessageService::ShowMessage(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, QString(), QMessageBox::Ok, DialogParent());
    KeepAboveOnTopWindows(box);
    SetBoxText(box, text);
    box.exec();
}

bool TMessageService::AskYesNo(const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, kWarningTitle, QString(), QMessageBox::NoButton, DialogParent());
    KeepAboveOnTopWindows(box);
    SetBoxText(box, text);
    box.addButton(QCoreApplication::translate("skywren", "&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QCoreApplication::translate("skywren", "&No"), QMessageBox::NoRole);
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
