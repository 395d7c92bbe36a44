// SPDX-License-Identifier: GPL-3.0-or-later
// The drive selector and the folder tree: the mounted volumes, and a tree of folders of
// one volume with its root as the single top entry, as a drive's tree did. Folders are
// listed in the background and nothing is asked about the files beside them, so a
// folder of a million files keeps the window answering.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class QTreeView;

namespace linkwerk::app {

// Root folders of the mounted volumes that hold real file systems, "/" first. Kernel and
// runtime file systems (/proc, /sys, /dev, /run, ...) and single files mounted into a
// container are left out.
QStringList realVolumes();

// The volume among `volumes` that holds `folder`: the longest root that is a prefix of
// it, by whole path components. Empty when none does.
QString volumeOf(const QStringList& volumes, const QString& folder);

// Lists the subfolders of one folder at a time, on a thread of its own.
class FolderLister final : public QObject {
    Q_OBJECT
public:
    // `hidden`: whether folders whose names start with '.' are listed (without: all are).
    FolderLister(std::atomic<bool>& stop, std::atomic<bool>& hidden)
        : stop_(stop), hidden_(hidden) {}
    explicit FolderLister(std::atomic<bool>& stop) : FolderLister(stop, listsAll) {}

    // Entries whose type the folder listing did not give (links, some file systems) and
    // had to be looked up one by one, since the program started.
    static std::uint64_t entriesLookedUp();

    void list(const QString& folder, quint64 generation);

signals:
    // The subfolders of `folder`, sorted as the tree shows them.
    void listed(const QString& folder, const QStringList& subfolders, quint64 generation);

private:
    static inline std::atomic<bool> listsAll{true};
    std::atomic<bool>& stop_;
    std::atomic<bool>& hidden_;
};

// Folders only, one volume at a time: the volume's root is the single top entry; the
// subfolders of an entry arrive from a FolderLister when it is first needed.
class FolderTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // The folder of an entry as the file system names it, byte for byte (a QByteArray).
    static constexpr int FolderBytesRole = Qt::UserRole + 1;

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    // Shows the volume with the given root.
    void showVolume(const QString& root);
    // Whether hidden folders (".config") are listed; from the next listing on.
    void setShowHidden(bool show) { hidden_ = show; }
    // The tree entry of a folder of the shown volume, made at once with the entries on
    // the way to it; their neighbours follow in the background. Invalid when the folder
    // is not on the volume.
    QModelIndex indexOf(const QString& folder);
    // The folder of a tree entry.
    QString folderOf(const QModelIndex& index) const;
    // Lists an entry's subfolders again (a folder opened anew may have new ones).
    void relist(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The subfolders of `folder` have arrived.
    void folderLoaded(const QString& folder);
    void listingWanted(const QString& folder, quint64 generation);

private:
    struct Node {
        QString name;
        Node* parent = nullptr;
        int row = 0;
        enum class State { Unlisted, Listing, Listed } state = State::Unlisted;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    QString pathOf(const Node* node) const;
    Node* find(const QString& folder, bool make);
    void request(Node* node);
    void insert(Node* parent, int row, const QStringList& names);
    void arrived(const QString& folder, const QStringList& subfolders, quint64 generation);

    Node invisibleRoot_;
    QString volumeRoot_;
    QString pinned_; // the folder shown: its entry and those on the way to it stay
    quint64 generation_ = 0;
    QIcon folderIcon_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hidden_{false};
    QThread thread_;
    FolderLister* lister_;
};

// The drive selector and the tree together: which volume and folder they show, and the
// last folder visited on each volume, as each drive had its own current folder.
class FolderTree final : public QObject {
    Q_OBJECT
public:
    FolderTree(QComboBox* drives, QTreeView* tree, QObject* parent = nullptr);

    void setVolumes(const QStringList& volumes);
    // The tree's folder as the file system names it (see pathToQt: names that are not
    // UTF-8 keep their bytes).
    QString folder() const { return folder_; }
    // Moves the tree to a folder without a change signal: the drive selector follows to
    // the folder's volume, the folder is expanded and selected, with room below it.
    void showFolder(const QString& folder);
    // Lists hidden folders too, or no longer ("Optionen > Versteckte Ordner zeigen"); the
    // folder shown stays, hidden or not.
    void setShowHidden(bool show);
    // The volume now selected in the drive selector, at the folder last visited on it.
    void showSelectedVolume();
    FolderTreeModel* model() const { return model_; }

signals:
    void driveChanged();
    // The user opened a folder in the tree.
    void folderOpened();

private:
    void currentChanged(const QModelIndex& current);
    void centre();

    QComboBox* drives_;
    QTreeView* tree_;
    FolderTreeModel* model_;
    QStringList volumes_;
    QString shownVolume_;
    QString folder_;
    QHash<QString, QString> lastFolder_; // volume root -> last folder visited on it
    bool syncing_ = false;
    // A folder moved to by the program is kept in the middle as its entries arrive; one
    // the user clicked stays where it was clicked.
    bool centring_ = false;
};

} // namespace linkwerk::app
