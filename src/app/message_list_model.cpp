/*
 * Holds the rows a check run finds as a flat table, with one check box per row in the account
 * column, spoken texts and tooltips for screen readers, and sorting by any column. Rows come in
 * through AddInBatch: while the list is unsorted they gather in pending_ and Flush appends them,
 * either once kBatch are waiting or on the next turn of the event loop; while it is sorted, Add
 * puts each row at its place at once. rows_ and checked_ are parallel vectors of the same length,
 * and Rows, Add and sort flush the waiting rows first. sort remembers its column and order so that
 * later rows keep that order, and it moves persistent indexes so the selection follows its rows.
 */
#include "app/message_list_model.h"

#include "mail/list_texts.h"
#include "platform/text.h"

#include <QIcon>
#include <QTimer>
#include <algorithm>

// The warning mark lives in this static library's resources (registering them twice is harmless).
static void InitListResources()
{
    // Q_INIT_RESOURCE declares a function named after the resource, so it has to be expanded
    // outside any namespace; that is why it sits in this free function.
    Q_INIT_RESOURCE(app);
}

namespace skywren {

namespace {

// What a screen reader says for an empty sender or subject.
constexpr const char* kNoSender = QT_TRANSLATE_NOOP("TMessageListModel", "no sender");
constexpr const char* kNoSubject = QT_TRANSLATE_NOOP("TMessageListModel", "no subject");
constexpr const char* kNoWarning = QT_TRANSLATE_NOOP("TMessageListModel", "no warning");

}  // namespace

TMessageListModel::TMessageListModel(QObject* parent) : QAbstractTableModel(parent)
{
    setObjectName("ListModel");
    // The desktop's language orders the texts; a session without one (the C locale) gets the
    // common order of English rather than the order of the bytes, where every capital comes
    // before every small letter.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    collator_ = QCollator(locale);
    // Case is ignored and runs of digits compare by value, so "Subject 9" comes before "Subject
    // 10".
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
    InitListResources();
    // The icon is loaded only after the resources are registered; loaded earlier, the path would
    // find nothing.
    warningMark_ = QIcon(":/icons/warning.png");
}

int TMessageListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children. Only shown rows count; rows waiting in
    // pending_ do not.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TMessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const TMessageRow& row = rows_[static_cast<size_t>(index.row())];
    // checked_ shares rows_'s indexes, so the same row number reads both.
    if (role == Qt::CheckStateRole && index.column() == colAccount)
        return checked_[static_cast<size_t>(index.row())] ? Qt::Checked : Qt::Unchecked;
    // The cell with the box stands for its row: the focus stays there, and a screen reader
    // names the row by it (the box's state it tells by itself), with the reasons of its
    // warnings first in its description.
    if (role == Qt::AccessibleTextRole && index.column() == colAccount)
        return RowAnnouncement(row);
    if (role == Qt::AccessibleDescriptionRole && index.column() == colAccount) {
        const QString keys = tr("Space checks the message for Delete; Enter opens it");
        // The warning reasons come one to a line, so their line breaks become spaces before the
        // key hints are added.
        return row.Warnings.empty() ? keys : ToDisplay(WarningReasons(row.Warnings)).replace('\n', ' ') + ' ' + keys;
    }
    // An empty cell is still named.
    if (role == Qt::AccessibleTextRole && index.column() == colFrom && row.DisplayFrom.empty())
        return tr(kNoSender);
    if (role == Qt::AccessibleTextRole && index.column() == colSubject && row.DisplaySubject.empty())
        return tr(kNoSubject);
    // This role answers for any column of the row.
    if (role == WarningNamesRole)
        return ToDisplay(WarningNames(row.Warnings));
    // The tooltip covers every cell of a row that has warnings, not only the mark.
    if (role == Qt::ToolTipRole && !row.Warnings.empty()) {
        // One reason a line. The reasons quote the header: escaped, so that nothing in it is
        // taken as markup.
        QString tip;
        for (const TSenderWarning& warning : row.Warnings)
            tip += (tip.isEmpty() ? "" : "<br>") + QString("&#8226; ") + ToDisplay(warning.Reason).toHtmlEscaped();
        return "<qt>" + tip + "</qt>";
    }
    if (role == Qt::DecorationRole && index.column() == colWarning && !row.Warnings.empty())
        return warningMark_;
    if (role == Qt::AccessibleTextRole && index.column() == colWarning)
        return row.Warnings.empty() ? tr(kNoWarning) : ToDisplay(WarningNames(row.Warnings));
    // Any other role gets an empty value, so the view falls back to its defaults.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case colAccount:
        return ToDisplay(row.Account);
    case colNumber:
        return QString::number(row.Number);
    case colFrom:
        return ToDisplay(row.DisplayFrom);
    case colSubject:
        return ToDisplay(row.DisplaySubject);
    case colSize:
        return ToDisplay(SizeText(row.Bytes));
    default:
        return {};
    }
}

QString TMessageListModel::RowAnnouncement(const TMessageRow& row)
{
    const QString from = row.DisplayFrom.empty() ? tr(kNoSender) : ToDisplay(row.DisplayFrom);
    const QString subject = row.DisplaySubject.empty() ? tr(kNoSubject) : ToDisplay(row.DisplaySubject);
    // Spoken as "from, subject, size, account", with the placeholder words standing in for an
    // empty sender or subject.
    const QString text = from + QStringLiteral(", ") + subject + QStringLiteral(", ") + ToDisplay(SizeText(row.Bytes)) +
                         QStringLiteral(", ") + ToDisplay(row.Account);
    // The mark beside a doubtful sender is said too.
    return row.Warnings.empty() ? text : text + tr(", with a warning");
}

bool TMessageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the account column's check box can be edited; every other edit is refused.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::CheckStateRole ||
        index.column() != colAccount)
        return false;
    // Any state except Qt::Checked, a partial one included, unchecks the row.
    SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags TMessageListModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == colAccount)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant TMessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The warning column has an empty caption and gets an empty QString; a section out of range
    // gets an invalid QVariant.
    static const char* const kCaptions[kColumnCount] = {QT_TR_NOOP("Account"), QT_TR_NOOP("No"),   QT_TR_NOOP("From"),
                                                        QT_TR_NOOP("Subject"), QT_TR_NOOP("Size"), ""};
    return section >= 0 && section < kColumnCount ? (*kCaptions[section] ? tr(kCaptions[section]) : QString())
                                                  : QVariant();
}

const std::vector<TMessageRow>& TMessageListModel::Rows() const
{
    // What the list holds is the question: the rows not yet shown are shown first.
    const_cast<TMessageListModel*>(this)->Flush();
    return rows_;
}

void TMessageListModel::Clear()
{
    // The reset drops waiting rows too, so a flush already queued finds nothing to add.
    beginResetModel();
    rows_.clear();
    checked_.clear();
    pending_.clear();
    endResetModel();
}

void TMessageListModel::Flush()
{
    if (pending_.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    // With 3 rows shown and 2 waiting, rows 3 to 4 are inserted.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    // Rows that come in are always unchecked.
    checked_.resize(rows_.size(), false);
    pending_.clear();
    endInsertRows();
}

bool TMessageListModel::AddInBatch(const TMessageRow& row)
{
    // Returns true when the row is in the list now, false while it still waits for a flush.
    if (sortColumn_ < 0) {
        pending_.push_back(row);
        if (pending_.size() >= kBatch) {
            Flush();
            return true;
        }
        if (!flushQueued_) {
            flushQueued_ = true;
            // flushQueued_ keeps at most one flush queued; with this as the context, the call is
            // dropped if the model is destroyed first.
            QTimer::singleShot(0, this, [this] {
                flushQueued_ = false;
                Flush();
            });
        }
        return false;
    }
    // A sorted list takes each row at once, at its place.
    Add(row);
    return true;
}

void TMessageListModel::Add(const TMessageRow& row)
{
    // Waiting rows go in first, so that the search below sees every row and the indexes stay
    // right.
    Flush();
    // After the last row it does not come before: equal rows keep the order they came in.
    auto place = rows_.end();
    if (sortColumn_ >= 0)
        place = std::upper_bound(rows_.begin(), rows_.end(), row,
                                 [this](const TMessageRow& a, const TMessageRow& b) { return Before(a, b); });
    const int at = static_cast<int>(place - rows_.begin());
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(place, row);
    // checked_ takes a new entry at the same index so it stays in step with rows_.
    checked_.insert(checked_.begin() + at, false);
    endInsertRows();
}

bool TMessageListModel::Before(const TMessageRow& a, const TMessageRow& b) const
{
    int order = 0;
    switch (sortColumn_) {
    case colAccount:
        order = collator_.compare(ToDisplay(a.Account), ToDisplay(b.Account));
        break;
    case colNumber:
        order = a.Number < b.Number ? -1 : a.Number > b.Number ? 1 : 0;
        break;
    case colFrom:
        order = collator_.compare(ToDisplay(a.DisplayFrom), ToDisplay(b.DisplayFrom));
        break;
    case colSubject:
        order = collator_.compare(ToDisplay(a.DisplaySubject), ToDisplay(b.DisplaySubject));
        break;
    case colSize:
        order = a.Bytes < b.Bytes ? -1 : a.Bytes > b.Bytes ? 1 : 0;
        break;
    case colWarning:  // by how many warnings a row has
        order = a.Warnings.size() < b.Warnings.size() ? -1 : a.Warnings.size() > b.Warnings.size() ? 1 : 0;
        break;
    default:
        // With sortColumn_ at -1 nothing comes before anything, so rows keep the order they came
        // in.
        return false;
    }
    // Descending simply flips the test; equal rows give false either way.
    return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
}

void TMessageListModel::sort(int column, Qt::SortOrder order)
{
    Flush();
    // A column out of range turns sorting off and leaves the rows where they are; later rows are
    // appended.
    if (column < 0 || column >= kColumnCount) {
        sortColumn_ = -1;
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    // The texts' collation keys once each, rather than at each of the n log n comparisons.
    std::vector<QCollatorSortKey> keys;
    // Collation keys are built only for the text columns; the number, size and warning columns
    // compare through Before.
    if (column == colAccount || column == colFrom || column == colSubject) {
        keys.reserve(rows_.size());
        for (const TMessageRow& row : rows_)
            keys.push_back(collator_.sortKey(ToDisplay(column == colAccount ? row.Account
                                                       : column == colFrom  ? row.DisplayFrom
                                                                            : row.DisplaySubject)));
    }
    std::vector<size_t> places(rows_.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    // The stable sort keeps equal rows in their present order.
    std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
        if (!keys.empty()) {
            const int cmp = keys[a].compare(keys[b]);
            // Same direction rule as Before.
            return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
        }
        return Before(rows_[a], rows_[b]);
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newPlace inverts places, which lists each new position's old row: places {2,0,1} gives
    // newPlace {1,2,0}.
    std::vector<int> newPlace(rows_.size());
    for (size_t i = 0; i < places.size(); ++i)
        newPlace[places[i]] = static_cast<int>(i);
    // Persistent indexes, such as the selection and the current row, are moved to where their rows
    // end up.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before)
        after << index.sibling(newPlace[static_cast<size_t>(index.row())], index.column());
    std::vector<TMessageRow> rows;
    std::vector<bool> checked;
    rows.reserve(rows_.size());
    checked.reserve(rows_.size());
    // New vectors are built in the new order, moving rows and copying their check states together.
    for (size_t from : places) {
        rows.push_back(std::move(rows_[from]));
        checked.push_back(checked_[from]);
    }
    rows_ = std::move(rows);
    checked_ = std::move(checked);
    // The indexes change between the two layout signals, as views expect.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TMessageListModel::Checked(int row) const
{
    // A row out of range counts as unchecked.
    return row >= 0 && static_cast<size_t>(row) < checked_.size() && checked_[static_cast<size_t>(row)];
}

void TMessageListModel::SetChecked(int row, bool checked)
{
    // Nothing is emitted when the state does not change or the row is out of range.
    if (row < 0 || static_cast<size_t>(row) >= checked_.size() || checked_[static_cast<size_t>(row)] == checked)
        return;
    checked_[static_cast<size_t>(row)] = checked;
    // Only the box's cell is reported as changed.
    const QModelIndex box = index(row, colAccount);
    emit dataChanged(box, box, {Qt::CheckStateRole});
}

// Copies of the checked shown rows, in list order; waiting rows are never checked.
std::vector<TMessageRow> TMessageListModel::CheckedRows() const
{
    std::vector<TMessageRow> rows;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (checked_[i])
            rows.push_back(rows_[i]);
    return rows;
}

}  // namespace skywren
