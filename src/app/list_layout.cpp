/*
 * Keeps the main window's size, the message list's column widths, and its sort column and order
 * across runs in the settings store. The constructor reads the stored values over designed
 * defaults and applies them. It then listens to the header's sort and resize signals and the
 * window's resize events. Each change restarts one single-shot timer, so a burst of changes leads
 * to one Save. Save writes only when the layout differs from what was last read or written, and
 * the destructor flushes a save still pending. Read checks each value on its own.
 */
#include "app/list_layout.h"

#include "app/message_list_model.h"
#include "mail/list_texts.h"
#include "platform/registry.h"

#include <QEvent>
#include <QHeaderView>
#include <QMainWindow>
#include <QTreeView>
#include <iostream>
#include <sstream>

namespace skywren {

namespace {

constexpr int kColumnCount = TMessageListModel::kColumnCount;
constexpr int kSubject = TMessageListModel::colSubject;
// Sizes that no screen has: a stored value beyond them is damage.
constexpr int kLargest = 20000;
// This is also the header's minimum width, so any stored width below it is taken as damage.
constexpr int kSmallestColumn = 16;

// Both ends are inclusive: Reasonable(100, 100) is true, and Reasonable(20001, 100) is false.
bool Reasonable(int value, int smallest)
{
    return value >= smallest && value <= kLargest;
}

// The width a column needs for a text, with the room the view keeps around a cell's text.
int WidthFor(const QTreeView& list, const QString& text)
{
    // The focus frame's horizontal margin is counted on both sides of the text.
    return list.fontMetrics().horizontalAdvance(text) + 2 * list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) +
           12;
}

// Widths are written comma-separated, for example "100,40,100,0,90,24", the form that Read parses.
std::string JoinedWidths(const std::array<int, kColumnCount>& widths)
{
    std::string text;
    for (int width : widths) {
        if (!text.empty())
            text += ',';
        text += std::to_string(width);
    }
    return text;
}

}  // namespace

TListLayout::TListLayout(QMainWindow& window, QTreeView& list, TMessageListModel& model)
    : QObject(&window), window_(window), list_(list), model_(model)
{
    QHeaderView& header = *list_.header();
    // Subject, not the last column, is the one that stretches, so the last-section stretch is
    // turned off.
    header.setStretchLastSection(false);
    header.setMinimumSectionSize(kSmallestColumn);
    for (int column = 0; column < kColumnCount; ++column)
        header.setSectionResizeMode(column, column == kSubject                        ? QHeaderView::Stretch
                                            : column == TMessageListModel::colWarning ? QHeaderView::Fixed
                                                                                      : QHeaderView::Interactive);
    // Until a header is clicked the list is in the check's order, with no arrow shown.
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(true);
    // With a clearable indicator, a further click can return the header to no sort column (-1).
    header.setSortIndicatorClearable(true);

    TListLayoutValues defaults;
    // Defaults start from the window's current size, so with no stored size the window keeps the
    // size it has.
    defaults.Width = window_.width();
    defaults.Height = window_.height();
    // The designed widths (the warning mark's column holds one small mark), made room for a four-digit message number and a size of up to
    // 100 MB ("99,999.99 Kb") in the font of this desktop; Subject takes the rest.
    defaults.Columns = {100,
                        std::max({30, WidthFor(list_, "9999"), WidthFor(list_, "No")}),
                        100,
                        0,
                        std::max(75, WidthFor(list_, QString::fromStdString(SizeText(99999LL * 1024)))),
                        24};
    // stored_ holds what was read, even the plain defaults, so an unchanged layout is never
    // written.
    stored_ = Read(defaults);

    window_.resize(stored_.Width, stored_.Height);
    for (int column = 0; column < kColumnCount; ++column)
        if (column != kSubject)
            header.resizeSection(column, stored_.Columns[static_cast<size_t>(column)]);
    // -1 means unsorted, so the list keeps the check's order. SortOrder 1 means descending, and
    // anything else means ascending.
    if (stored_.SortColumn >= 0) {
        const auto order = stored_.SortOrder == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        header.setSortIndicator(stored_.SortColumn, order);
        model_.sort(stored_.SortColumn, order);
    } else {
        header.setSortIndicator(-1, Qt::AscendingOrder);
    }

    // These connections are made after the stored layout is applied, so the sort and widths set at
    // start-up schedule no save.
    connect(&header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        model_.sort(column, order);
        Changed();
    });
    connect(&header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (column != kSubject)  // Subject follows the window and the other columns
            Changed();
    });
    window_.installEventFilter(this);
    saveTimer_.setSingleShot(true);
    // kSaveDelayMs after the last change, the layout is saved once.
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &TListLayout::Save);
}

TListLayout::~TListLayout()
{
    // A change still waiting on the timer is written now, so the last adjustment is not lost.
    if (saveTimer_.isActive())
        Save();
}

bool TListLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Resize)
        Changed();
    // The event is never consumed; the window still handles its resize.
    return QObject::eventFilter(watched, event);
}

void TListLayout::Changed()
{
    // start() restarts a running single-shot timer, which pushes the save back on each change.
    saveTimer_.start();
}

TListLayoutValues TListLayout::Current() const
{
    TListLayoutValues values;
    // A maximized or full-screen window keeps the size it goes back to.
    const QSize size =
        window_.isMaximized() || window_.isFullScreen() ? window_.normalGeometry().size() : window_.size();
    values.Width = size.width();
    values.Height = size.height();
    for (int column = 0; column < kColumnCount; ++column)
        values.Columns[static_cast<size_t>(column)] = column == kSubject ? 0 : list_.header()->sectionSize(column);
    values.SortColumn = model_.SortColumn();
    values.SortOrder = model_.SortOrder() == Qt::DescendingOrder ? 1 : 0;
    return values;
}

void TListLayout::Save()
{
    saveTimer_.stop();
    const TListLayoutValues values = Current();
    if (values == stored_)
        return;
    try {
        TRegistry registry;
        // Any store failure throws to the handler below, and stored_ is left as it was, so the
        // next change tries again.
        registry.OpenKey(kKey, true);
        registry.WriteValues({{"Width", values.Width},
                              {"Height", values.Height},
                              {"Columns", JoinedWidths(values.Columns)},
                              {"SortColumn", values.SortColumn},
                              {"SortOrder", values.SortOrder}});
        // stored_ advances only after every value is written.
        stored_ = values;
    } catch (const std::exception& error) {
        std::cerr << "skywren: the window's layout could not be kept: " << error.what() << '\n';
    }
}

TListLayoutValues TListLayout::Read(const TListLayoutValues& defaults)
{
    TListLayoutValues values = defaults;
    try {
        TRegistry registry;
        // With no key, or a key that cannot be opened, all defaults are kept.
        if (!registry.KeyExists(kKey) || !registry.OpenKey(kKey, false))
            return values;
        // Each value on its own: one damaged value costs only itself.
        const auto integer = [&registry](const char* name) -> std::optional<int32_t> {
            try {
                if (registry.ValueExists(name))
                    return registry.ReadInteger(name);
            } catch (const std::exception&) {
            }
            return std::nullopt;
        };
        const auto width = integer("Width");
        const auto height = integer("Height");
        // Width and height are taken only as a pair, with minimums of 100 and 60.
        if (width && height && Reasonable(*width, 100) && Reasonable(*height, 60)) {
            values.Width = *width;
            values.Height = *height;
        }
        const auto sortColumn = integer("SortColumn");
        const auto sortOrder = integer("SortOrder");
        // A SortColumn from -1 to kColumnCount-1 is accepted, and a missing SortOrder means
        // ascending. A SortOrder other than 0 or 1 rejects the sort column too.
        if (sortColumn && *sortColumn >= -1 && *sortColumn < kColumnCount &&
            (!sortOrder || *sortOrder == 0 || *sortOrder == 1)) {
            values.SortColumn = *sortColumn;
            values.SortOrder = sortOrder.value_or(0);
        }
        if (registry.ValueExists("Columns")) {
            std::string text;
            try {
                text = registry.ReadString("Columns");
            } catch (const std::exception&) {
            }
            std::array<int, kColumnCount> widths{};
            std::istringstream in(text);
            std::string field;
            int count = 0;
            bool sound = true;
            while (sound && std::getline(in, field, ',')) {
                // A field beyond kColumnCount makes the whole list unsound.
                if (count >= kColumnCount) {
                    sound = false;
                    break;
                }
                try {
                    size_t used = 0;
                    const int width = std::stoi(field, &used);
                    // used == size rejects trailing text such as "40px". Subject may be from 0 to
                    // kLargest; the other columns need kSmallestColumn to kLargest.
                    sound = used == field.size() &&
                            (count == kSubject ? width >= 0 && width <= kLargest : Reasonable(width, kSmallestColumn));
                    widths[static_cast<size_t>(count++)] = width;
                } catch (const std::exception&) {
                    sound = false;
                }
            }
            // All or nothing: "100,40,100,0,90" has only five fields and leaves every default
            // width in place.
            if (sound && count == kColumnCount)
                values.Columns = widths;
        }
    } catch (const std::exception& error) {
        // A store that cannot be read starts the window as designed; the check reports the store.
        std::cerr << "skywren: the window's layout could not be read: " << error.what() << '\n';
    }
    return values;
}

}  // namespace skywren
