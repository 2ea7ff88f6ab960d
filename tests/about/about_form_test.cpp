// The About window through its named controls.

#include "about/about_form.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace skywren {
namespace {

// Navy is the resting colour of the labels and the link; maroon is the link's colour under the
// mouse.
const QColor kNavy(0, 0, 128);
const QColor kMaroon(128, 0, 0);

class AboutFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clicks on the link are recorded here instead of opening a program; TearDown puts the
        // desktop back with ResetDesktop.
        Desktop().OpenUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
    void TearDown() override { ResetDesktop(); }

    std::vector<QUrl> opened;
    // Each test gets a fresh form built with this title text.
    TfrmAbout form{"Skywren v2.0.0"};
};

TEST_F(AboutFormTest, WindowIsAFixedAboutBox)
{
    EXPECT_EQ(form.objectName(), "frmAbout");
    EXPECT_EQ(form.windowTitle(), "About");
    // Equal minimum and maximum sizes make the size fixed.
    EXPECT_EQ(form.size(), QSize(244, 153));
    EXPECT_EQ(form.minimumSize(), QSize(244, 153));
    EXPECT_EQ(form.maximumSize(), QSize(244, 153));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The system menu is kept while the minimize and maximize buttons are off.
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_EQ(form.font().pointSize(), 8);
}

TEST_F(AboutFormTest, ControlsSitWhereDesignedWithTheirTexts)
{
    struct Expected {
        const char* name;
        QRect place;
        QString text;
    };
    // Labels may be wider than designed when the desktop's font needs the room; their
    // place and the design's size as the least are fixed.
    const Expected labels[] = {
        {"lblTitle", {72, 16, 102, 13}, "Skywren v2.0.0"},
        {"Label4", {72, 32, 70, 13}, "Created by :"},
        {"Label2", {96, 48, 56, 13}, "Varrow"},
        {"Label3", {8, 72, 168, 13}, "Please send suggestions to : "},
    };
    for (const Expected& e : labels) {
        SCOPED_TRACE(e.name);
        auto* label = form.findChild<QLabel*>(e.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), e.text);
        EXPECT_EQ(label->pos(), e.place.topLeft());
        EXPECT_GE(label->width(), e.place.width());
        EXPECT_GE(label->height(), e.place.height());
        // 243 is the last pixel column of a 244-wide form, so no label runs past the right edge.
        EXPECT_LE(label->geometry().right(), 243);
        // The whole text fits on one line.
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(e.text));
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->palette().color(label->foregroundRole()), kNavy);
        EXPECT_TRUE(label->wordWrap());
    }

    auto* image = form.findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->geometry(), QRect(16, 16, 32, 32));
    EXPECT_EQ(image->pixmap().size(), QSize(32, 32));

    auto* badge = form.findChild<QLabel*>("imgBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->geometry(), QRect(8, 112, 88, 32));
    EXPECT_EQ(badge->pixmap().size(), QSize(88, 32));

    auto* ok = form.findChild<QPushButton*>("btnOk");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(152, 112, 83, 33));
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_FALSE(ok->icon().isNull());
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(ok->font().bold());
}

TEST_F(AboutFormTest, TitleIsTheStatusTextGiven)
{
    TfrmAbout other("Skywren v9.9.9 & friends");
    // The title takes the given text unchanged, ampersand included.
    EXPECT_EQ(other.lblTitle->text(), "Skywren v9.9.9 & friends");
}

TEST_F(AboutFormTest, MailLabelLinksTheAuthorsAddress)
{
    auto* mail = form.findChild<TUrlLabel*>("MailLabel");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->pos(), QPoint(8, 88));
    EXPECT_FALSE(AuthorEmail().isEmpty());
    EXPECT_EQ(mail->Caption(), AuthorEmail());
    EXPECT_EQ(mail->URL(), "mailto:" + AuthorEmail());
    EXPECT_EQ(mail->Hint(), "mailto:" + AuthorEmail());
    EXPECT_EQ(mail->HintMode(), hmUseURL);
    EXPECT_EQ(mail->JumpMode, jmJumpOnClick);
    EXPECT_TRUE(mail->ShowHint);
    EXPECT_EQ(mail->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(mail->autoFillBackground());  // transparent

    // A click inside the label must reach Desktop().OpenUrl exactly once.
    QTest::mouseClick(mail, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_EQ(opened[0].path(), AuthorEmail());
}

TEST_F(AboutFormTest, MailLabelTurnsMaroonUnderTheMouseAndNavyAfter)
{
    TUrlLabel* mail = form.MailLabel;
    auto colour = [&] { return mail->palette().color(mail->foregroundRole()); };
    EXPECT_EQ(colour(), kNavy);
    EXPECT_TRUE(mail->font().underline());
    EXPECT_TRUE(mail->font().bold());

    // The enter event is sent directly, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), mail->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(mail, &enter);
    EXPECT_EQ(colour(), kMaroon);
    EXPECT_TRUE(mail->font().underline());
    EXPECT_TRUE(mail->font().bold());

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(mail, &leave);
    EXPECT_EQ(colour(), kNavy);
    EXPECT_TRUE(mail->font().underline());
    EXPECT_TRUE(mail->font().bold());
}

TEST_F(AboutFormTest, OkEndsTheModalShowing)
{
    bool clicked = false;
    // A zero-delay timer runs inside exec's event loop, once the dialog is showing; clicked
    // records that it was visible at that moment.
    QTimer::singleShot(0, &form, [&] {
        clicked = form.isVisible();
        QTest::mouseClick(form.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(form.isVisible());

    // Shown again, it comes up again.
    QTimer::singleShot(0, &form, [&] { form.btnOkClick(); });
    EXPECT_EQ(form.exec(), QDialog::Accepted);
}

TEST_F(AboutFormTest, ShowsCentredOnTheScreen)
{
    QWidget owner;
    // Placing the owner in a corner makes the centre of the owner and the centre of the screen
    // differ.
    owner.setGeometry(0, 0, 100, 100);  // not centred on its owner: on the screen
    TfrmAbout owned("Skywren v2.0.0", &owner);
    owned.show();
    QCoreApplication::processEvents();
    const QPoint screenCentre = owned.screen()->availableGeometry().center();
    // Two pixels of slack allow for rounding in the frame's centre.
    EXPECT_LE((owned.frameGeometry().center() - screenCentre).manhattanLength(), 2);
    owned.hide();
}

TEST_F(AboutFormTest, OkHasTheFocus)
{
    form.show();
    QCoreApplication::processEvents();
    form.activateWindow();
    EXPECT_EQ(form.focusWidget(), form.btnOk);
    form.hide();
}

TEST_F(AboutFormTest, TabGoesFromOkToTheLinkWhichEnterOpens)
{
    form.show();
    // Activating the form lets QApplication::focusWidget report the focus inside it.
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.btnOk);
    QTest::keyClick(form.btnOk, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form.MailLabel);
    // Return on the focused link opens it, just as a click does; exactly one URL is expected.
    QTest::keyClick(form.MailLabel, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("mailto:" + AuthorEmail())});
    EXPECT_FALSE(form.MailLabel->accessibleDescription().isEmpty());
    form.hide();
}

}  // namespace
}  // namespace skywren
