#pragma once
// The program's own balloon: a hint window shaped as a rounded body with a tail that points
// at the notification icon, and a short-lived worker thread that keeps it on screen for its
// display time. The worker only waits; every window operation runs on the GUI thread.

#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace skywren {

struct TBalloonHintData {
    QString Title;
    std::uint8_t Kind = 0;  // 0 information, 1 warning, 2 error
};

class TBalloonHintWindow : public QWidget {
public:
    explicit TBalloonHintWindow(QWidget* owner = nullptr);

    QRegion WindowRegion;  // the window's shape
    QRegion FrameRegion;   // the same outline, for drawing the frame
    QPixmap InfoImage;
    QPixmap WarningImage;
    QPixmap ErrorImage;
    QString Title;
    std::uint8_t Kind = 0;

    // The rectangle (top-left at 0, 0) the window needs for the text and data.
    virtual QRect CalcHintRect(int maxWidth, const QString& text, const TBalloonHintData* data) const;
    // Shapes the window, places it on rect (kept inside the desktop) and shows it on top
    // without taking the focus.
    virtual void ActivateHintData(QRect rect, const QString& text, const TBalloonHintData* data);
    virtual void ActivateHint(const QRect& rect, const QString& text) { ActivateHintData(rect, text, nullptr); }

    // The message text shown in the body.
    const QString& Caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;  // the classic Paint

private:
    QString caption_;
};

// The worker that shows one balloon for Duration milliseconds. Construct it (it does not run
// yet), set the fields, then Start(); it frees itself (and its window) when done.
class TBalloonHint : public QThread {
public:
    TBalloonHint();
    ~TBalloonHint() override;

    TBalloonHintWindow* HintWindow = nullptr;  // created and freed on the GUI thread
    QString Title;
    QString Text;
    int Duration = 10000;  // milliseconds
    std::uint8_t Kind = 0;
    int X = 0;  // the tail points at (X, Y + 4)
    int Y = 0;

    void Start();

    // The balloons whose worker has been started and not yet freed, oldest first.
    static const std::vector<TBalloonHint*>& Running();
    // Ends every running balloon at once: wakes its worker, frees its window and itself.
    // GUI thread only; called when the application quits.
    static void CancelAll();

protected:
    void run() override;  // the classic Execute

private:
    void ShowHintWindow();
    void HideHintWindow();
    // Runs fn on the GUI thread and waits for it; false when cancelled meanwhile.
    bool Synchronize(std::function<void()> fn);
    void Cancel();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    bool pending_ = false;
};

}  // namespace skywren
