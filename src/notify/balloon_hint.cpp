/*
 * Shows a balloon-shaped hint window for a set time. TBalloonHint is a QThread whose run() asks
 * the GUI thread, through Synchronize, to create the window. It then waits out Duration on a
 * condition variable and asks the GUI thread to delete the window. TBalloonHintWindow measures the
 * text (CalcHintRect), masks itself to a rounded body plus a tail (ActivateHintData) and paints
 * the frame, picture, title and wrapped text. A file-wide list holds every started worker so
 * CancelAll can delete them at quit, and mutex_ guards cancelled_ and pending_, which both threads
 * share.
 */
#include "notify/balloon_hint.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <chrono>

// Outside the namespace: the resource initialiser of this static library.
static void InitNotifyResources()
{
    // Registers the compiled-in notify resources; the window constructor calls this before loading
    // its three :/notify/ images.
    Q_INIT_RESOURCE(notify);
}

namespace skywren {

namespace {

// addRoundedRect takes radii, so this is halved: 11 gives 5.5-pixel corners.
constexpr int kCornerRounding = 11;  // the body's corner ellipse, width and height
// The body stops kTail rows above the window's bottom; the tail polygon starts one row higher (h -
// 16), so the two regions overlap and join.
constexpr int kTail = 15;            // height of the tail below the body

// Takes the font by value, so the caller's font stays regular.
QFont BoldOf(QFont font)
{
    font.setBold(true);
    return font;
}

int HeightOfX(const QFont& font)
{
    return QFontMetrics(font).height();  // the text height of "X": the font's line height
}

// The desktop the window is shown on: the screen under the rectangle's centre.
QRect DesktopFor(const QRect& rect)
{
    // screenAt gives null for a point outside every screen; with no primary screen either, the
    // empty rectangle makes ActivateHintData skip all clamping.
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRegion BalloonOutline(int w, int h)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h - kTail), kCornerRounding / 2.0, kCornerRounding / 2.0);
    // The rounded path is flattened and rounded to integer points because QRegion takes a
    // QPolygon.
    const QRegion bodyRegion(body.toFillPolygon().toPolygon());
    // For w = 200, h = 100 the wedge is (185,84), (185,100), (184,100), (168,84), with its tip 15
    // pixels left of the right edge on the bottom row.
    const QPolygon tail({QPoint(w - 15, h - 16), QPoint(w - 15, h), QPoint(w - 16, h), QPoint(w - 32, h - 16)});
    return bodyRegion.united(QRegion(tail));
}

std::vector<TBalloonHint*>& RunningList()
{
    // Raw pointers: Start adds each worker and the destructor removes it.
    static std::vector<TBalloonHint*> running;
    return running;
}

}  // namespace

// --- TBalloonHintWindow ----------------------------------------------------------------

TBalloonHintWindow::TBalloonHintWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    InitNotifyResources();
    setObjectName(QStringLiteral("BalloonHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The desktop's hint font and colours.
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
    InfoImage.load(QStringLiteral(":/notify/BALOONHINT_INFO"));
    WarningImage.load(QStringLiteral(":/notify/BALOONHINT_WARNING"));
    ErrorImage.load(QStringLiteral(":/notify/BALOONHINT_ERROR"));
}

QRect TBalloonHintWindow::CalcHintRect(int maxWidth, const QString& text, const TBalloonHintData* data) const
{
    const QString title = data ? data->Title : QString();
    const QFontMetrics metrics(font());
    // Text wraps at maxWidth less 20, never below 0.
    QRect r(0, 0, std::max(maxWidth - 20, 0), 0);
    const QRect extent = metrics.boundingRect(r, Qt::TextWordWrap, text);
    int right = extent.width();
    int bottom = extent.height();
    const int titleWidth = QFontMetrics(BoldOf(font())).horizontalAdvance(title) + 22;
    if (titleWidth > right)
        right = titleWidth;
    // Example: a 100x30 text extent and a 80-pixel bold title give right = max(100, 102) + 26 =
    // 128.
    right += 6 + 20;
    bottom += 2 + 16 + 16;
    // Continuing: bottom = 30 + 34 + line height (say 16) + 20 = 100, so the rectangle is 128x100.
    bottom += HeightOfX(font()) + 20;
    return QRect(0, 0, right, bottom);
}

void TBalloonHintWindow::ActivateHintData(QRect rect, const QString& text, const TBalloonHintData* data)
{
    Title = data ? data->Title : QString();
    // Without data there is no title and Kind 0, the information picture.
    Kind = data ? data->Kind : 0;
    setGeometry(rect);

    // The mask uses the size before the 4 extra rows are added, so those rows stay outside the
    // shape.
    WindowRegion = BalloonOutline(rect.width(), rect.height());
    FrameRegion = WindowRegion;
    setMask(WindowRegion);

    // The hint window's usual showing: 4 more pixels at the bottom, then kept on the desktop.
    caption_ = text;
    rect.setHeight(rect.height() + 4);
    const QRect desktop = DesktopFor(rect);
    if (!desktop.isEmpty()) {
        // Right is clamped before left, so a window wider than the desktop ends flush left; bottom
        // before top works the same way.
        if (rect.right() > desktop.right())
            rect.moveRight(desktop.right());
        if (rect.left() < desktop.left())
            rect.moveLeft(desktop.left());
        if (rect.bottom() > desktop.bottom())
            rect.moveBottom(desktop.bottom());
        // A tray at the top of the screen: keep the balloon from leaving the top edge too.
        if (rect.top() < desktop.top())
            rect.moveTop(desktop.top());
    }
    // Replaces the unclamped geometry set above.
    setGeometry(rect);
    show();
    raise();
}

void TBalloonHintWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);

    // A 1-pixel frame along the outline: the outline less its inside shrunk by one pixel.
    const QRegion inner = FrameRegion.intersected(FrameRegion.translated(1, 0))
                              .intersected(FrameRegion.translated(-1, 0))
                              .intersected(FrameRegion.translated(0, 1))
                              .intersected(FrameRegion.translated(0, -1));
    const QRegion frame = FrameRegion.subtracted(inner);
    // A QRegion iterates as its rectangles.
    for (const QRect& r : frame)
        painter.fillRect(r, Qt::black);

    const QPixmap* picture = nullptr;
    // A Kind above 2 draws no picture.
    switch (Kind) {
    case 0:
        picture = &InfoImage;
        break;
    case 1:
        picture = &WarningImage;
        break;
    case 2:
        picture = &ErrorImage;
        break;
    default:
        break;
    }
    // A pixmap is null when its resource failed to load.
    if (picture && !picture->isNull())
        painter.drawPixmap(10, 10, *picture);

    QRect textArea = rect();
    textArea.setLeft(textArea.left() + 12);
    // The text starts below the same 2 + line height + 20 band that CalcHintRect added for the
    // header.
    textArea.setTop(textArea.top() + 2 + HeightOfX(font()) + 20);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(textArea, Qt::TextWordWrap, caption_);

    const QFont bold = BoldOf(font());
    painter.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    const int titleHeight = boldMetrics.height();
    // Centres the title's line on y = 18, to the right of the picture drawn at (10, 10).
    const int top = 18 - titleHeight / 2;
    painter.drawText(QRect(32, top, std::max(width() - 32, 0), titleHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Title);
}

// --- TBalloonHint ----------------------------------------------------------------------

TBalloonHint::TBalloonHint() = default;

TBalloonHint::~TBalloonHint()
{
    // Cancel wakes the worker out of either wait, and wait() joins it before the window it might
    // still be using is freed.
    Cancel();
    wait();
    delete HintWindow;
    HintWindow = nullptr;
    auto& running = RunningList();
    // Keeps Running() from ever listing a freed balloon.
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

const std::vector<TBalloonHint*>& TBalloonHint::Running()
{
    return RunningList();
}

void TBalloonHint::Start()
{
    // The quit hook is connected once, at the first Start that finds an application object.
    static bool hooked = false;
    if (!hooked && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &TBalloonHint::CancelAll);
        hooked = true;
    }
    RunningList().push_back(this);
    // After run() returns, the object deletes itself on its own thread's event loop; that runs the
    // destructor above.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TBalloonHint::CancelAll()
{
    // Copies the list, because each delete erases its own entry while the loop runs.
    const std::vector<TBalloonHint*> running = RunningList();
    for (TBalloonHint* balloon : running)
        delete balloon;  // wakes the worker, waits for it, frees the window
}

void TBalloonHint::Cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

bool TBalloonHint::Synchronize(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return false;
        // pending_ is set before posting, so the wait below cannot miss a completion that comes
        // first.
        pending_ = true;
    }
    // Queued to this object, which lives on the GUI thread; freeing it drops the call.
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            fn();
            {
                std::lock_guard lock(mutex_);
                pending_ = false;
            }
            wake_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wakeups and a notify that arrives before this wait starts. The
    // result is false whenever cancelled_ is set, even if fn already ran.
    wake_.wait(lock, [this] { return !pending_ || cancelled_; });
    return !cancelled_;
}

void TBalloonHint::run()
{
    // When cancelled, the destructor frees any window instead.
    if (!Synchronize([this] { ShowHintWindow(); }))
        return;
    {
        std::unique_lock lock(mutex_);
        // Ends early on Cancel; a Duration of 0 or less hides the window at once.
        wake_.wait_for(lock, std::chrono::milliseconds(std::max(Duration, 0)), [this] { return cancelled_; });
    }
    Synchronize([this] { HideHintWindow(); });
}

void TBalloonHint::ShowHintWindow()
{
    HintWindow = new TBalloonHintWindow(nullptr);
    const TBalloonHintData data{Title, Kind};
    QScreen* screen = QGuiApplication::screenAt(QPoint(X, Y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // 640 stands in for the width when no screen exists.
    const int screenWidth = screen ? screen->geometry().width() : 640;
    QRect r = HintWindow->CalcHintRect(screenWidth, Text, &data);
    // The tail tip lies 15 pixels left of the right edge at the rectangle's bottom, so its x is X;
    // ActivateHintData adds 4 rows, putting it at (X, Y + 4).
    r.moveTo(X - r.width() + 15, Y - r.height() + 4);
    HintWindow->ActivateHintData(r, Text, &data);
    // Paints at once instead of waiting for a queued paint event.
    HintWindow->repaint();
}

void TBalloonHint::HideHintWindow()
{
    delete HintWindow;
    HintWindow = nullptr;
}

}  // namespace skywren
