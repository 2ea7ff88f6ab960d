#pragma once
// The message list from the keyboard: Space checks the focused row's box from any column,
// Enter and a double click outside the box open the row, Shift+F10 opens the list's menu as
// the menu key does. The current cell stays in the box's column, so that the focus (and a
// screen reader) names the row by the text of that cell; the focused row is framed clearly.

#include <QObject>
#include <QPoint>
#include <functional>

class QAbstractItemView;
class QModelIndex;

namespace skywren {

class TListKeyboard : public QObject {
public:
    // Works on view (whose model is set) from now on; checkColumn holds the rows' boxes.
    TListKeyboard(QAbstractItemView& view, int checkColumn);

    // Enter on the list, or a double click on a row outside its box.
    std::function<void()> OnOpen;

    // Where a menu opened from the keyboard appears, in the viewport's coordinates: at the
    // focused row, or at the top of an empty list.
    QPoint MenuPosition() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void KeepInCheckColumn(const QModelIndex& current);
    void ToggleCurrent();
    bool OnCheckBox(const QModelIndex& index, const QPoint& position) const;

    QAbstractItemView& view_;
    // Kept from the start: while the view is being destroyed it still sends events here, and it
    // is no longer a scroll area that could be asked for its viewport.
    QWidget* const viewport_;
    int checkColumn_;
};

}  // namespace skywren
