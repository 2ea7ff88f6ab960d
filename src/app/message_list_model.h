#pragma once
// The main window's list of waiting messages as a table model over the check's rows
// themselves: five columns of display texts, a narrow sixth with a warning mark for a row whose
// header gives cause to doubt its sender, and a check box on each row. The reasons of a row's
// warnings are its tooltip. The views ask it only for the rows they show, so a long list costs
// nothing until it is scrolled to.
//
// Until it is sorted the list keeps the check's order (by account, then message number).
// Sorted, it keeps that order among equal rows, and rows added later go to their place.
//
// A check run's rows reach the views in batches (AddInBatch: a full batch at once, the rest
// when the event loop next runs or at Flush): tens of thousands of rows are a few insertions,
// not one each.

#include "mail/message_row.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QCoreApplication>
#include <QIcon>
#include <vector>

namespace skywren {

class TMessageListModel : public QAbstractTableModel {
    Q_DECLARE_TR_FUNCTIONS(TMessageListModel)

public:
    enum TColumn : int { colAccount, colNumber, colFrom, colSubject, colSize, colWarning, kColumnCount };
    // The warnings' names joined by "," (empty when none), for any column of a row.
    static constexpr int WarningNamesRole = Qt::UserRole + 1;

    explicit TMessageListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Only the check box of the first column can be set.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The column captions "Account", "No", "From", "Subject", "Size", and none for the warnings.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the rows (and their boxes) by a column: texts as the desktop's language orders
    // them, numbers and sizes by value. A column outside the list goes back to no sorting
    // for the rows added from then on.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // A row as a screen reader says it: "sender, subject, size, account".
    static QString RowAnnouncement(const TMessageRow& row);

    // The rows in list order, the batch not yet shown included; a row is never changed once
    // it is added.
    const std::vector<TMessageRow>& Rows() const;
    void Clear();
    // Adds a row at the end (sorted: at its place), its box not checked.
    void Add(const TMessageRow& row);
    // The same, the row reaching the views with the batch it is in (a sorted list adds it at
    // once). True when this made a batch reach the views.
    bool AddInBatch(const TMessageRow& row);
    // The rows of the batch not yet shown reach the views now.
    void Flush();
    // How many rows a batch holds.
    static constexpr size_t kBatch = 2000;
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    // The rows whose box is checked, in list order.
    std::vector<TMessageRow> CheckedRows() const;

private:
    // Whether row a comes before row b in the sort order (false for equal rows).
    bool Before(const TMessageRow& a, const TMessageRow& b) const;

    std::vector<TMessageRow> rows_;
    std::vector<bool> checked_;         // beside rows_, by the same index
    std::vector<TMessageRow> pending_;  // added after rows_, not yet shown
    bool flushQueued_ = false;
    int sortColumn_ = -1;  // -1: the check's order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QCollator collator_;
    QIcon warningMark_;
};

}  // namespace skywren
