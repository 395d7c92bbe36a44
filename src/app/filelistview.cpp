// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filelistview.h"

#include "app/crossing.h"

#include "core/codepage.h"
#include "core/filelist.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <climits>

namespace linkwerk::app {

namespace {

// Rows dragged within the list: "pid:row,row,..." so that only this process takes them.
const QString RowsMime = QStringLiteral("application/x-linkwerk-rows");

} // namespace

// The model keeps no copy of the entries: it reads the list through this pointer whenever the view
// asks. The list must therefore stay alive while it is set here, and each change to it needs a
// reload(). Null shows an empty view.
void FileListModel::setList(FileList* list) {
    beginResetModel();
    list_ = list;
    endResetModel();
}

// A reset makes the view drop its selection and current entry. Callers therefore collect the rows
// before they change the list and select the new ones after this call.
void FileListModel::reload() {
    beginResetModel();
    endResetModel();
}

// The list is flat, so an entry, asked for as a parent, has no rows. Qt counts rows in int;
// entries beyond INT_MAX would not be shown.
int FileListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || list_ == nullptr)
        return 0;
    return static_cast<int>(std::min<std::size_t>(list_->size(), INT_MAX));
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || list_ == nullptr)
        return {};
    // The folder read keeps its bytes; a part of it that is not UTF-8 shows as the names
    // in the list do.
    return toQt(codepage::fromFileSystemPath(list_->path(static_cast<std::size_t>(index.row()))));
}

// The invalid index stands for the list itself, that is the gaps and the free space. Being the
// only one with the drop flag, it makes the view offer places between entries.
Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    // Entries are dropped between others, never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList FileListModel::mimeTypes() const {
    return {RowsMime};
}

// Rows 5, 2 and 2 dragged in process 4711 become "4711:2,5,". rowsOf reads this form back, so the
// two have to change together.
QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(indexes.size()));
    for (const QModelIndex& index : indexes)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray bytes = QByteArray::number(QCoreApplication::applicationPid()) + ':';
    for (const int row : rows)
        bytes += QByteArray::number(row) + ',';
    auto* data = new QMimeData;
    data->setData(RowsMime, bytes);
    return data;
}

// Returns the rows in ascending order without duplicates, or nothing when the data is not a drag
// from this process. The numbers are not compared with the list's length here; moveRows does that.
std::vector<std::size_t> FileListModel::rowsOf(const QMimeData* data) {
    std::vector<std::size_t> rows;
    if (data == nullptr || !data->hasFormat(RowsMime))
        return rows;
    const QByteArray bytes = data->data(RowsMime);
    const auto colon = bytes.indexOf(':');
    if (colon < 0 || bytes.left(colon) != QByteArray::number(QCoreApplication::applicationPid()))
        return rows;
    for (const QByteArray& part : bytes.mid(colon + 1).split(',')) {
        bool ok = false;
        // The comma after the last row leaves an empty part at the end, which fails to convert and
        // is skipped like any other part that is no number.
        const qlonglong row = part.toLongLong(&ok);
        if (ok && row >= 0)
            rows.push_back(static_cast<std::size_t>(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

FileListView::FileListView(QWidget* parent) : QListView(parent), model_(new FileListModel(this)) {
    setModel(model_);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Not InternalMove: the drop below moves the rows itself, and a drag from another
    // program is turned away by its contents.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// The result is ascending and free of duplicates, whatever order the user selected in.
// removeSelected relies on this when it takes front() as the topmost row, and moveRows when it
// takes back() as the lowest.
std::vector<std::size_t> FileListView::selectedRows() const {
    std::vector<std::size_t> rows;
    // Ranges rather than single indexes: a selection of a million rows stays cheap.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(static_cast<std::size_t>(row));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Neighbouring rows are joined into one range, so {2, 3, 4, 7} selects 2 to 4 and 7. This needs
// ascending rows to work well and keeps a large block as cheap as a single entry. An empty vector
// just clears the selection.
void FileListView::selectRows(const std::vector<std::size_t>& rows) {
    QItemSelection selection;
    for (std::size_t k = 0; k < rows.size();) {
        std::size_t last = k;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        selection.select(model_->index(static_cast<int>(rows[k])),
                         model_->index(static_cast<int>(rows[last])));
        k = last + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        const QModelIndex current = model_->index(static_cast<int>(rows.front()));
        // NoUpdate moves the keyboard position to the first row without touching the selection
        // made above.
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        scrollTo(current);
    }
}

// The next selection is the topmost removed row, limited to the new end. Of five entries, removing
// rows 1 and 3 leaves three and selects row 1, formerly row 2; removing row 4 leaves four and
// selects row 3, the new last one.
void FileListView::removeSelected() {
    FileList* list = model_->list();
    const std::vector<std::size_t> rows = selectedRows();
    if (list == nullptr || rows.empty())
        return;
    list->remove(rows);
    model_->reload();
    // The entry after the removed ones takes the selection, so Entf can go on.
    if (!list->empty())
        selectRows({std::min(rows.front(), list->size() - 1)});
    emit listChanged();
}

void FileListView::moveSelected(bool up) {
    FileList* list = model_->list();
    const std::vector<std::size_t> rows = selectedRows();
    if (list == nullptr || rows.empty())
        return;
    const std::vector<std::size_t> now = list->moveByOne(rows, up);
    // The same rows back mean that nothing moved, for example at the top end of the list. The view
    // is then not reset, and listChanged does not report a change that did not happen.
    if (now == rows)
        return;
    model_->reload();
    selectRows(now);
    emit listChanged();
}

// The rows must be ascending, so checking the last one covers them all. `before` is a position in
// the list as it stands before the move; the list's size, or more, means the end.
void FileListView::moveRows(const std::vector<std::size_t>& rows, std::size_t before) {
    FileList* list = model_->list();
    if (list == nullptr || rows.empty() || rows.back() >= list->size())
        return;
    const std::vector<std::size_t> now = list->moveTo(rows, std::min(before, list->size()));
    model_->reload();
    selectRows(now);
    emit listChanged();
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    // Keys on the number pad carry an extra modifier. Without masking it, Entf and the arrows
    // there would fail the exact comparisons below.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        removeSelected();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && mods == Qt::AltModifier) {
        moveSelected(event->key() == Qt::Key_Up);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListView::startDrag(Qt::DropActions) {
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    // The drag takes over the mime data, and Qt deletes the drag itself once it has ended, so
    // neither is freed here.
    auto* drag = new QDrag(this);
    drag->setMimeData(model_->mimeData(indexes));
    // The drop itself moves the entries; nothing is left to remove afterwards.
    drag->exec(Qt::MoveAction);
}

// Does the whole move itself and does not call QListView's handler, which would pass the data to
// the model to insert. Data that gives no rows is ignored, so the source sees the drop refused.
void FileListView::dropEvent(QDropEvent* event) {
    const std::vector<std::size_t> rows = FileListModel::rowsOf(event->mimeData());
    if (rows.empty()) {
        event->ignore();
        return;
    }
    // Onto the upper half of an entry: before it; onto the lower half: after it.
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    // A drop on free space, below the last entry, goes to the end.
    std::size_t before = model_->list() ? model_->list()->size() : 0;
    if (target.isValid()) {
        before = static_cast<std::size_t>(target.row());
        // An entry covering y 40 to 59 has its centre at 49: a drop at 48 lands before it, one at
        // 49 after it.
        if (at.y() >= visualRect(target).center().y())
            ++before;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    moveRows(rows, before);
}

} // namespace linkwerk::app
