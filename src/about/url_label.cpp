#include "about/url_label.h"

#include "about/open_url.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace skywren {

namespace {

// The label as a screen reader sees it: a link named by its caption, described by its hint (the
// URL, unless the label is given a description), that can be followed.
class TUrlLabelAccessible : public QAccessibleWidget {
public:
    explicit TUrlLabelAccessible(TCustomUrlLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* label = static_cast<const TCustomUrlLabel*>(widget());
        if (t == QAccessible::Name && label->accessibleName().isEmpty())
            return label->Caption();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override
    {
        if (action == pressAction())
            static_cast<TCustomUrlLabel*>(widget())->JumpToURL();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* UrlLabelAccessible(const QString&, QObject* object)
{
    auto* label = qobject_cast<TCustomUrlLabel*>(object);
    return label ? new TUrlLabelAccessible(label) : nullptr;
}

}  // namespace

TCustomUrlLabel::TCustomUrlLabel(QWidget* parent) : QLabel(parent)
{
    static const bool accessible = (QAccessible::installFactory(UrlLabelAccessible), true);
    (void)accessible;
    // Reached with Tab like any link.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Plain text and no buddy: the caption is never read as markup and an "&" in it is no
    // mnemonic, so it is shown as it is.
    setTextFormat(Qt::PlainText);
    activeFont_.Font.setUnderline(true);
    activeFont_.Color = palette().color(QPalette::Active, QPalette::Highlight);
    ApplyAutoSize();
}

TCustomUrlLabel::~TCustomUrlLabel() = default;

void TCustomUrlLabel::SetHintMode(THintMode Value)
{
    if (Value == hintMode_)
        return;
    if (OnHintModeChange)
        OnHintModeChange(this);
    hintMode_ = Value;
    UpdateHint();
}

void TCustomUrlLabel::SetActiveFont(const TFont* Value)
{
    if (Value == &activeFont_)
        return;
    if (!Value)
        throw EUrlControls("Font property can not be Nil");
    activeFont_ = *Value;
}

void TCustomUrlLabel::SetURL(const QString& Value)
{
    // The hint follows even when the text is the same: a handler may have changed meanwhile.
    url_ = Value;
    UpdateHint();
}

TFont TCustomUrlLabel::Font() const
{
    return {font(), palette().color(QPalette::Active, foregroundRole())};
}

void TCustomUrlLabel::SetFont(const TFont& Value)
{
    setFont(Value.Font);
    QPalette colours = palette();
    // The disabled look stays the style's own.
    colours.setColor(QPalette::Active, foregroundRole(), Value.Color);
    colours.setColor(QPalette::Inactive, foregroundRole(), Value.Color);
    setPalette(colours);
}

void TCustomUrlLabel::SetCaption(const QString& Value)
{
    if (Value == text())
        return;
    QLabel::setText(Value);
    TextChanged();
}

void TCustomUrlLabel::SetAutoSize(bool Value)
{
    autoSize_ = Value;
    ApplyAutoSize();
}

void TCustomUrlLabel::JumpToURL()
{
    BeforeJumpToURL();
    try {
        if (!url_.isEmpty())
            OpenURL(url_);
    } catch (...) {
        AfterJumpToURL();
        throw;
    }
    AfterJumpToURL();
}

void TCustomUrlLabel::ChangeHint(QString NewHint)
{
    if (OnHintChange)
        OnHintChange(this, NewHint);
    SetHint(NewHint);
}

void TCustomUrlLabel::BeforeJumpToURL()
{
    if (OnBeforeJumpToURL)
        OnBeforeJumpToURL(this);
}

void TCustomUrlLabel::AfterJumpToURL()
{
    if (OnAfterJumpToURL)
        OnAfterJumpToURL(this);
}

void TCustomUrlLabel::Click()
{
    if (OnClick)
        OnClick(this);
    if (JumpMode == jmJumpOnClick)
        JumpToURL();
}

void TCustomUrlLabel::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
    if (JumpMode == jmJumpOnDblClick)
        JumpToURL();
}

void TCustomUrlLabel::TextChanged()
{
    UpdateHint();
    ApplyAutoSize();
}

bool TCustomUrlLabel::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && !ShowHint) {
        e->ignore();
        return true;
    }
    const bool handled = QLabel::event(e);
    if (e->type() == QEvent::FontChange)
        ApplyAutoSize();
    return handled;
}

void TCustomUrlLabel::enterEvent(QEnterEvent* e)
{
    QLabel::enterEvent(e);
    // A second enter without a leave must not take the active font for the normal one.
    if (active_)
        return;
    normalFont_ = Font();
    SetFont(activeFont_);
    active_ = true;
}

void TCustomUrlLabel::leaveEvent(QEvent* e)
{
    QLabel::leaveEvent(e);
    // A leave without an enter has no normal font to go back to.
    if (!active_)
        return;
    active_ = false;
    SetFont(normalFont_);
}

void TCustomUrlLabel::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        clicked_ = true;
        e->accept();
    }
}

void TCustomUrlLabel::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !clicked_)
        return;
    clicked_ = false;
    e->accept();
    // Released outside the label: no click, as with any button.
    if (rect().contains(e->position().toPoint()))
        Click();
}

void TCustomUrlLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click is no click of its own.
    QLabel::mouseDoubleClickEvent(e);
    clicked_ = false;
    if (e->button() == Qt::LeftButton) {
        e->accept();
        DblClick();
    }
}

void TCustomUrlLabel::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
    const bool opens = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    if (!opens || modifiers != Qt::NoModifier) {
        QLabel::keyPressEvent(e);
        return;
    }
    // The keyboard has no double click: Enter opens the link whatever the jump mode.
    e->accept();
    JumpToURL();
}

void TCustomUrlLabel::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus())
        return;
    // A dotted line in the text's colour: plain to see on any background.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TCustomUrlLabel::UpdateHint()
{
    switch (hintMode_) {
    case hmUseURL:
        ChangeHint(url_);
        break;
    case hmUseCaption:
        ChangeHint(text());
        break;
    case hmNone:
        break;
    }
}

void TCustomUrlLabel::ApplyAutoSize()
{
    if (!autoSize_)
        return;
    if (wordWrap())
        resize(width(), heightForWidth(width()));
    else
        resize(sizeHint());
}

}  // namespace skywren
