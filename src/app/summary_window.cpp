#include "app/summary_window.h"

#include "platform/fonts.h"
#include "platform/messages.h"
#include "platform/text.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace skywren {

TfrmSummary::TfrmSummary(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("frmSummary");
    setWindowTitle(tr("Summary Window"));
    setFont(DesignFont());
    setModal(false);
    setMinimumSize(298, 245);
    setMaximumSize(500, 400);
    resize(298, 245);

    btnCancel = new QPushButton(tr("&Stop"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(128, 184, 75, 25);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btnCancelClick(); }); });

    btnHide = new QPushButton(tr("&Hide"), this);
    btnHide->setObjectName("btnHide");
    btnHide->setGeometry(208, 184, 75, 25);
    btnHide->setAutoDefault(false);
    connect(btnHide, &QPushButton::clicked, this, [this] { Guarded([this] { btnHideClick(); }); });

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setGeometry(8, 8, 273, 169);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setMaximumBlockCount(kMaxSummaryLines);  // the oldest lines go first
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // long lines run on, unwrapped
    // Read with the keyboard too: after Stop and Hide in the tab order, with a cursor to move
    // through the lines.
    Memo->setFocusPolicy(Qt::StrongFocus);
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo->setTabChangesFocus(true);
    Memo->setAccessibleName(tr("Summary log"));
    Memo->setAccessibleDescription(tr("What the mail operations did, one line per step"));
    QPalette palette = Memo->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, kNavy);
    Memo->setPalette(palette);

    btnCancel->setAccessibleDescription(tr("Breaks off the operation in progress"));
    btnHide->setAccessibleDescription(tr("Hides this window; the operation goes on"));
    setTabOrder(btnCancel, btnHide);
    setTabOrder(btnHide, Memo);
}

void TfrmSummary::AddLine(const std::string& text)
{
    FlushLines();
    AppendToLog(ToDisplay(text));
}

void TfrmSummary::AddLineInBatch(const std::string& text)
{
    pendingLines_.append(ToDisplay(text));
    // Lines the log would drop at once are never laid out.
    if (pendingLines_.size() > kMaxSummaryLines)
        pendingLines_.removeFirst();
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            flushQueued_ = false;
            FlushLines();
        });
    }
}

void TfrmSummary::FlushLines()
{
    if (pendingLines_.isEmpty())
        return;
    const QString lines = pendingLines_.join('\n');
    pendingLines_.clear();
    AppendToLog(lines);
}

void TfrmSummary::DropOldestLines(int incoming)
{
    // The document's own maximum drops the oldest blocks one cursor step at a time and lays out
    // every block it passes: for the thousands of lines of a large mailbox that took seconds.
    // They go here in one removal, and the maximum finds nothing left to do.
    QTextDocument* log = Memo->document();
    if (log->isEmpty())
        return;
    const int excess = log->blockCount() + incoming - kMaxSummaryLines;
    if (excess <= 0)
        return;
    if (excess >= log->blockCount()) {
        log->clear();
        return;
    }
    QTextCursor oldest(log);
    oldest.setPosition(log->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    oldest.removeSelectedText();
}

void TfrmSummary::AppendToLog(const QString& lines)
{
    DropOldestLines(static_cast<int>(lines.count(QLatin1Char('\n'))) + 1);
    QScrollBar* down = Memo->verticalScrollBar();
    const bool atBottom = down->value() == down->maximum();
    const int reading = down->value();
    const QTextCursor kept = Memo->textCursor();  // follows the text as lines come and go
    Memo->appendPlainText(lines);
    // The log is seen from the start of its last line: with the cursor at the end of a long
    // server reply the whole log would scroll to the right, every line's start hidden. Who
    // reads it with the keyboard keeps the cursor where it is.
    QTextCursor cursor = kept;
    if (!Memo->hasFocus()) {
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::StartOfBlock);
    }
    Memo->setTextCursor(cursor);
    Memo->horizontalScrollBar()->setValue(0);
    // Whoever scrolled up to read stays there; otherwise the newest line is in view.
    down->setValue(atBottom ? down->maximum() : reading);
}

void TfrmSummary::ReplaceLastLine(const std::string& text)
{
    FlushLines();
    if (Memo->document()->isEmpty()) {
        AddLine(text);
        return;
    }
    // Only the last block changes: the scroll position and the selection stay as they are.
    QTextCursor cursor(Memo->document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(ToDisplay(text));
}

void TfrmSummary::btnCancelClick()
{
    if (OnStop)
        OnStop();
    hide();
    if (OnStopped)
        OnStopped();
}

void TfrmSummary::btnHideClick()
{
    hide();
}

void TfrmSummary::reject()
{
    btnHideClick();
}

void TfrmSummary::showEvent(QShowEvent* event)
{
    // Centred on the desktop the first time it is shown.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TfrmSummary::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TfrmSummary::FormResize()
{
    // The window's own size stands for its outer size: the desktop's frame lies outside it.
    const int w = width();
    const int h = height();
    btnHide->move(w - 90, h - 60);
    btnCancel->move(w - 180, h - 60);
    Memo->resize(w - 25, h - 90);
}

}  // namespace skywren
