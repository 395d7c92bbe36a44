// The drive selector and the folder tree: the mounted volumes, and a folder model that
// shows one volume with its root as the single top entry, as a drive's tree did.
#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

class QFileSystemModel;

namespace linkwerk::app {

// Root folders of the mounted volumes that hold real file systems, "/" first. Kernel and
// runtime file systems (/proc, /sys, /dev, /run, ...) and single files mounted into a
// container are left out.
QStringList realVolumes();

// The volume among `volumes` that holds `folder`: the longest root that is a prefix of
// it, by whole path components. Empty when none does.
QString volumeOf(const QStringList& volumes, const QString& folder);

// Folders only, one volume at a time: above the volume's root only the root itself is
// shown, so the tree's top entry is the volume's root.
class FolderTreeModel final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    QFileSystemModel* folders() const { return folders_; }

    // Shows the volume with the given root; returns the index to use as the view's root.
    QModelIndex showVolume(const QString& root);
    // The tree entry of a folder (loads the entries on the way), or an invalid index.
    QModelIndex indexOf(const QString& folder) const;
    // The folder of a tree entry.
    QString folderOf(const QModelIndex& index) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QFileSystemModel* folders_;
    QString volumeRoot_;
    QString volumeParent_; // empty for "/", whose parent is the model's invisible root
};

} // namespace linkwerk::app
