#include "app/list_keyboard.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace skywren {

namespace {

// The focused row framed by a dotted line in the colour of its text, whatever the desktop's
// style: some styles draw the focus so faintly that it cannot be told on a selected row.
class TRowFocusStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        if (element != PE_FrameFocusRect || !focus) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool onSelection = focus->backgroundColor == option->palette.color(QPalette::Highlight);
        QPen pen(option->palette.color(onSelection ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine);
        painter->save();
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

}  // namespace

TListKeyboard::TListKeyboard(QAbstractItemView& view, int checkColumn)
    : QObject(&view), view_(view), viewport_(view.viewport()), checkColumn_(checkColumn)
{
    setObjectName("ListKeyboard");
    auto* style = new TRowFocusStyle();
    style->setParent(&view);
    view.setStyle(style);
    view.installEventFilter(this);
    viewport_->installEventFilter(this);
    connect(view.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { KeepInCheckColumn(current); });
}

void TListKeyboard::KeepInCheckColumn(const QModelIndex& current)
{
    // A click or the resting mouse pointer may make any cell current; the row stays the same.
    if (current.isValid() && current.column() != checkColumn_)
        view_.selectionModel()->setCurrentIndex(current.siblingAtColumn(checkColumn_), QItemSelectionModel::NoUpdate);
}

QPoint TListKeyboard::MenuPosition() const
{
    const QModelIndex current = view_.currentIndex();
    const QRect row = current.isValid() ? view_.visualRect(current) : QRect();
    if (row.isValid() && view_.viewport()->rect().intersects(row))
        return row.center();
    return {8, 8};
}

bool TListKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Space && modifiers == Qt::NoModifier) {
            ToggleCurrent();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            if (OnOpen)
                OnOpen();
            return true;
        }
        if (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
            // The same way as the menu key: the list's own context menu, at the focused row.
            const QPoint at = MenuPosition();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, view_.viewport()->mapToGlobal(at), Qt::NoModifier);
            QCoreApplication::sendEvent(&view_, &menu);
            return true;
        }
    }
    if (watched == viewport_ && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        const QModelIndex index = view_.indexAt(at);
        // A double click on a box only checks it (twice); the view sees it as usual. The
        // opening waits until the view has handled the click.
        if (mouse->button() == Qt::LeftButton && index.isValid() && !OnCheckBox(index, at))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (OnOpen)
                        OnOpen();
                },
                Qt::QueuedConnection);
    }
    return false;
}

void TListKeyboard::ToggleCurrent()
{
    const QModelIndex current = view_.currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex box = current.siblingAtColumn(checkColumn_);
    if (!(box.flags() & Qt::ItemIsUserCheckable) || !(box.flags() & Qt::ItemIsEnabled))
        return;
    const bool checked = box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    view_.model()->setData(box, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool TListKeyboard::OnCheckBox(const QModelIndex& index, const QPoint& position) const
{
    if (index.column() != checkColumn_)
        return false;
    // Where the style draws the box in this cell (its place does not depend on the text).
    QStyleOptionViewItem option;
    option.initFrom(&view_);
    option.rect = view_.visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    option.text = index.data(Qt::DisplayRole).toString();
    option.font = view_.font();
    option.fontMetrics = view_.fontMetrics();
    option.widget = &view_;
    const QRect box = view_.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view_);
    return box.contains(position);
}

}  // namespace skywren
