// SPDX-License-Identifier: GPL-3.0-or-later
// ListBox1: the file list as a view of the workspace's list, which it shows without a
// copy, so that a million entries stay quick to show, scroll and select. The user can
// arrange the entries: Entf removes the selected ones, Alt+Up and Alt+Down move them, and
// so does dragging them.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <cstddef>
#include <vector>

namespace linkwerk {
class FileList;
}

namespace linkwerk::app {

class FileListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit FileListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The list shown; it must outlive the model. Call reload() after changing it.
    void setList(FileList* list);
    FileList* list() const { return list_; }
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The rows a drag of this model carries, or none when it comes from elsewhere.
    static std::vector<std::size_t> rowsOf(const QMimeData* data);

private:
    FileList* list_ = nullptr;
};

class FileListView final : public QListView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* fileModel() const { return model_; }
    // Selected rows, ascending.
    std::vector<std::size_t> selectedRows() const;

    void removeSelected();
    void moveSelected(bool up);
    // Moves the rows to stand before the entry at `before` (the count for the end).
    void moveRows(const std::vector<std::size_t>& rows, std::size_t before);

signals:
    // The user changed the list.
    void listChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dropEvent(QDropEvent* event) override;

private:
    void selectRows(const std::vector<std::size_t>& rows);

    FileListModel* model_;
};

} // namespace linkwerk::app
