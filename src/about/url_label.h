#pragma once
// A label that works as a hyperlink: it shows its target as its hint, changes its font while
// the mouse is over it and opens its URL on a click (or a double click).

#include "platform/events.h"

#include "platform/exception.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <functional>

namespace skywren {

// Where the label's hint comes from.
enum THintMode { hmNone = 0, hmUseURL = 1, hmUseCaption = 2 };
// Which mouse action opens the link.
enum TJumpMode { jmJumpOnClick = 0, jmJumpOnDblClick = 1 };

// The handler may rewrite the hint before it is applied.
using THintChangeEvent = std::function<void(QObject* Sender, QString& Hint)>;
using THintModeChangeEvent = std::function<void(QObject* Sender)>;

class EUrlControls : public Exception {
public:
    using Exception::Exception;
};

// A font with its colour. Qt keeps a widget's text colour in its palette, not in its font,
// so the label's fonts carry both.
struct TFont {
    QFont Font;
    QColor Color = Qt::black;

    bool operator==(const TFont&) const = default;
};

class TCustomUrlLabel : public QLabel {
    Q_OBJECT

public:
    explicit TCustomUrlLabel(QWidget* parent = nullptr);
    ~TCustomUrlLabel() override;

    THintMode HintMode() const { return hintMode_; }
    virtual void SetHintMode(THintMode Value);

    // The font used while the mouse is over the label; the label owns it and may be changed
    // in place. SetActiveFont copies the attributes of another font into it.
    TFont& ActiveFont() { return activeFont_; }
    const TFont& ActiveFont() const { return activeFont_; }
    virtual void SetActiveFont(const TFont* Value);

    // The ordinary font, kept here while ActiveFont is shown.
    const TFont& NormalFont() const { return normalFont_; }

    const QString& URL() const { return url_; }
    virtual void SetURL(const QString& Value);

    TJumpMode JumpMode = jmJumpOnClick;

    // The label's own font and colour (the widget's font and its text colour).
    TFont Font() const;
    void SetFont(const TFont& Value);

    // The text shown; an "&" in it is shown as it is.
    QString Caption() const { return text(); }
    void SetCaption(const QString& Value);
    void setText(const QString& Value) { SetCaption(Value); }

    // The hint is the label's tool tip; ShowHint decides whether it pops up.
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Value) { setToolTip(Value); }
    bool ShowHint = true;

    // When set, the label takes the size of its caption whenever the caption or font changes.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);

    // True while the mouse is over the label and ActiveFont is shown.
    bool Active() const { return active_; }

    // Fires OnBeforeJumpToURL, opens URL when it is not empty, fires OnAfterJumpToURL (also
    // when opening threw; the error then goes on to the caller).
    virtual void JumpToURL();
    // Lets OnHintChange rewrite NewHint, then makes it the hint.
    virtual void ChangeHint(QString NewHint);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnAfterJumpToURL;
    TNotifyEvent OnBeforeJumpToURL;
    THintChangeEvent OnHintChange;
    THintModeChangeEvent OnHintModeChange;

protected:
    virtual void BeforeJumpToURL();
    virtual void AfterJumpToURL();
    // A left click (press and release on the label) and a double click.
    virtual void Click();
    virtual void DblClick();
    // The caption changed.
    virtual void TextChanged();

    bool event(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // Enter or Space opens the link like a click; the focus is drawn around the caption.
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void UpdateHint();
    void ApplyAutoSize();

    THintMode hintMode_ = hmUseURL;
    TFont activeFont_;
    TFont normalFont_;
    QString url_;
    bool autoSize_ = true;
    bool active_ = false;
    bool clicked_ = false;  // a left press on the label that its release may turn into a click
};

class TUrlLabel : public TCustomUrlLabel {
    Q_OBJECT

public:
    using TCustomUrlLabel::TCustomUrlLabel;
};

}  // namespace skywren
