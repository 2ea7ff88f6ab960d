#pragma once
// The summary window: a log of what the mail operations do, with Stop and Hide. The log
// keeps its newest kMaxSummaryLines lines, so a program that checks every few minutes for
// months does not grow without end.

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace skywren {

inline constexpr int kMaxSummaryLines = 5000;

class TfrmSummary : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(TfrmSummary)

public:
    explicit TfrmSummary(QWidget* parent = nullptr);

    // Appends one line (an empty text appends an empty line); never shows the window. Beyond
    // kMaxSummaryLines lines the oldest go.
    void AddLine(const std::string& text);
    // The same for a run of many lines: the line reaches the log with its batch, when the
    // event loop next runs or at FlushLines, so that tens of thousands of lines are laid out
    // a few times rather than once each (and those the log would drop at once, never).
    void AddLineInBatch(const std::string& text);
    // The lines of the batch not yet in the log go there now.
    void FlushLines();
    // Puts text in the place of the last line (a progress line that changes as an operation
    // goes on); appends it to an empty log.
    void ReplaceLastLine(const std::string& text);

    // Stop: what the owner does to break off the operation in progress. An error it raises
    // goes to the general error report, and the window then stays as it is.
    std::function<void()> OnStop;
    // After a successful Stop and hiding the window: the owner enables its commands.
    std::function<void()> OnStopped;

    void btnCancelClick();
    void btnHideClick();

    QPushButton* btnCancel;
    QPushButton* btnHide;
    QPlainTextEdit* Memo;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;  // Esc and the close box hide the window

private:
    void FormResize();
    void AppendToLog(const QString& lines);
    // Makes room for `incoming` lines: the oldest go, so that the log keeps kMaxSummaryLines.
    void DropOldestLines(int incoming);
    bool centred_ = false;
    QStringList pendingLines_;
    bool flushQueued_ = false;
};

}  // namespace skywren
