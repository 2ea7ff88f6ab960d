/*
 * Builds the fixed-size About dialog from code: two pictures from the "about" resource, four bold
 * navy labels, a mail link and an OK button. The constructor makes the widgets, then FormCreate
 * puts the caller's status text into the title label and fits each label to its text. FitLabel
 * relies on kClientWidth, so the labels never pass the window's right edge. The dialog re-centres
 * itself on a screen each time it is shown.
 */
#include "about/about_form.h"
#include "platform/fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#ifndef SKYWREN_AUTHOR_EMAIL
// Used when the build does not define the author's address.
#define SKYWREN_AUTHOR_EMAIL "skywren@example.org"
#endif

// The pictures live in this static library; their resource must be registered by name.
static void InitAboutResources()
{
    // Must run before any ":/about/..." pixmap is loaded, or the pictures come out empty.
    Q_INIT_RESOURCE(about);
}

namespace skywren {

namespace {

// The window's fixed inner size; FitLabel takes its room from kClientWidth.
constexpr int kClientWidth = 244;
constexpr int kClientHeight = 153;
// The link's colour while the mouse is over it.
const QColor kMaroon(128, 0, 0);

// The desktop's sans-serif at 8 points.
QFont FormFont()
{
    // The style hint lets Qt fall back to some sans-serif when no font has this family name.
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont BoldFont()
{
    QFont font = FormFont();
    font.setBold(true);
    return font;
}

// Covers the text role and ButtonText in the active and inactive groups, so the disabled look
// stays the style's own.
void SetNavy(QWidget* widget)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Active, widget->foregroundRole(), kNavy);
    colours.setColor(QPalette::Inactive, widget->foregroundRole(), kNavy);
    colours.setColor(QPalette::Active, QPalette::ButtonText, kNavy);
    colours.setColor(QPalette::Inactive, QPalette::ButtonText, kNavy);
    widget->setPalette(colours);
}

// A label at its place that takes the size of its text: the given size, or wider when the
// desktop's font needs more room, but never beyond the window's right edge.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // The status text is shown literally, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(BoldFont());
    SetNavy(label);
    label->setWordWrap(true);
    label->setText(text);
    label->setGeometry(place);
    return label;
}

// For lblTitle at x 72, width 102: room is 244 - 72 = 172. Text 150 px wide gives min(max(102,
// 151), 172) = 151; text 300 px wide stops at 172 and wraps, with the height grown to fit.
void FitLabel(QLabel* label)
{
    const QFontMetrics metrics(label->font());
    const int wanted = metrics.horizontalAdvance(label->text()) + 1;
    const int room = kClientWidth - label->x();
    const int width = std::min(std::max(label->width(), wanted), room);
    label->resize(width, std::max(label->height(), label->heightForWidth(width)));
}

// The label takes the pixmap's own size; a pixmap that fails to load is null and the label has no
// size.
QLabel* MakePicture(QWidget* parent, const char* name, const QString& resource, QPoint place)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    const QPixmap pixmap(resource);
    picture->setPixmap(pixmap);
    picture->setGeometry(QRect(place, pixmap.size()));
    return picture;
}

}  // namespace

QString AuthorEmail()
{
    return QStringLiteral(SKYWREN_AUTHOR_EMAIL);
}

// CustomizeWindowHint shows only the title, system menu and close button in the frame.
TfrmAbout::TfrmAbout(const QString& StatusText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    InitAboutResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("About"));
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);

    Image = MakePicture(this, "Image", QStringLiteral(":/about/images/skywren32.png"), {16, 16});
    // Left empty here; FormCreate sets the status text and fits it.
    lblTitle = MakeLabel(this, "lblTitle", QString(), {72, 16, 102, 13});
    Label4 = MakeLabel(this, "Label4", tr("Created by :"), {72, 32, 70, 13});
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Varrow"), {96, 48, 56, 13});
    Label3 = MakeLabel(this, "Label3", tr("Please send suggestions to : "), {8, 72, 168, 13});

    MailLabel = new TUrlLabel(this);
    MailLabel->setObjectName(QStringLiteral("MailLabel"));
    MailLabel->move(8, 88);
    TFont mailFont{BoldFont(), kNavy};
    mailFont.Font.setUnderline(true);
    MailLabel->SetFont(mailFont);
    TFont activeFont{mailFont.Font, kMaroon};
    // SetActiveFont copies the font, so the local activeFont may go out of scope.
    MailLabel->SetActiveFont(&activeFont);
    MailLabel->SetHintMode(hmUseURL);
    MailLabel->JumpMode = jmJumpOnClick;
    MailLabel->ShowHint = true;
    MailLabel->SetCaption(AuthorEmail());
    MailLabel->SetURL(QStringLiteral("mailto:") + AuthorEmail());

    imgBadge = MakePicture(this, "imgBadge", QStringLiteral(":/about/images/badge.png"), {8, 112});

    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setFont(BoldFont());
    SetNavy(btnOk);
    btnOk->setGeometry(152, 112, 83, 33);
    // Enter accepts the dialog from anywhere in it.
    btnOk->setDefault(true);
    btnOk->setFocus();
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });

    // OK first, then the link; the pictures are named for a screen reader.
    setTabOrder(btnOk, MailLabel);
    MailLabel->setAccessibleDescription(tr("Writes an e-mail to the author with your mail program"));
    Image->setAccessibleName(QStringLiteral("Skywren"));
    imgBadge->setAccessibleName(tr("Skywren badge"));

    // Runs last, once every label it fits exists.
    FormCreate(StatusText);
}

void TfrmAbout::FormCreate(const QString& StatusText)
{
    lblTitle->setText(StatusText);
    for (QLabel* label : {lblTitle, Label4, Label2, Label3})
        FitLabel(label);
}

void TfrmAbout::btnOkClick()
{
    accept();
}

void TfrmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen every time it is shown, whatever window opened it.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame includes the title bar, so the whole window is centred.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace skywren
