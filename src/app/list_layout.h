#pragma once
// The main window's size, the list's column widths and its sort order, kept from one run to
// the next under "Software\Skywren\Window" in the settings store:
//
//   Width, Height          the window's size (dwords)
//   Columns                the widths of Account, No, From, Subject, Size and the warning
//                          mark ("100,40,150,0,90,24"; Subject's is not used: it takes what
//                          the others leave)
//   SortColumn, SortOrder  the column the list is sorted by (-1: the check's order), and 0
//                          ascending, 1 descending
//
// A value that is missing, damaged or out of reason is left at its default. Changes are
// written a moment after the user makes them (a drag of a column border is one write, not
// fifty) and when the window goes.

#include <QObject>
#include <QTimer>
#include <array>

class QMainWindow;
class QTreeView;

namespace skywren {

class TMessageListModel;

struct TListLayoutValues {
    int Width = 0;
    int Height = 0;
    std::array<int, 6> Columns{};
    int SortColumn = -1;
    int SortOrder = 0;
    bool operator==(const TListLayoutValues&) const = default;
};

class TListLayout : public QObject {
public:
    static constexpr const char* kKey = "Software\\Skywren\\Window";
    // How long after the last change the layout is written.
    static constexpr int kSaveDelayMs = 500;

    // Sets the list's columns up (Subject stretches, the others keep their width, the header
    // sorts on a click), then gives the window and the list what the store holds.
    TListLayout(QMainWindow& window, QTreeView& list, TMessageListModel& model);
    ~TListLayout() override;

    // The layout as the window shows it now, and writing it when it differs from what the
    // store holds. Errors of the store are reported on standard error: a layout is not worth
    // a question to the user.
    TListLayoutValues Current() const;
    void Save();

    // The stored layout; values missing or out of reason are those of `defaults`.
    static TListLayoutValues Read(const TListLayoutValues& defaults);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Changed();

    QMainWindow& window_;
    QTreeView& list_;
    TMessageListModel& model_;
    TListLayoutValues stored_;
    QTimer saveTimer_;
};

}  // namespace skywren
