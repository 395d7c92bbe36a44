#include "foldertree.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSet>
#include <QStorageInfo>

namespace linkwerk::app {

namespace {

bool isKernelFileSystem(const QByteArray& type) {
    static const QSet<QByteArray> kernel = {
        "proc",       "sysfs",      "devtmpfs", "devpts",    "cgroup",      "cgroup2",
        "securityfs", "debugfs",    "tracefs",  "mqueue",    "pstore",      "bpf",
        "autofs",     "hugetlbfs",  "fusectl",  "configfs",  "binfmt_misc", "nsfs",
        "efivarfs",   "rpc_pipefs", "ramfs",    "selinuxfs", "squashfs",
    };
    return kernel.contains(type);
}

bool isUnder(const QString& path, const QString& root) {
    if (root == u'/')
        return path.startsWith(u'/');
    return path == root || path.startsWith(root + u'/');
}

} // namespace

QStringList realVolumes() {
    static const QStringList runtimeTrees = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                             QStringLiteral("/dev"), QStringLiteral("/run"),
                                             QStringLiteral("/snap")};
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || roots.contains(root))
            continue;
        if (isKernelFileSystem(volume.fileSystemType()) || !QFileInfo(root).isDir())
            continue;
        bool runtime = false;
        for (const QString& tree : runtimeTrees)
            runtime = runtime || isUnder(root, tree);
        if (!runtime)
            roots.append(root);
    }
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

QString volumeOf(const QStringList& volumes, const QString& folder) {
    QString best;
    for (const QString& root : volumes)
        if (isUnder(folder, root) && root.size() > best.size())
            best = root;
    return best;
}

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QSortFilterProxyModel(parent), folders_(new QFileSystemModel(this)) {
    // Hidden folders too: the folder the program starts in may be one of them.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    folders_->setReadOnly(true);
    setSourceModel(folders_);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setRecursiveFilteringEnabled(false);
    sort(0, Qt::AscendingOrder);
}

QModelIndex FolderTreeModel::showVolume(const QString& root) {
    volumeRoot_ = root;
    const QString parent = QFileInfo(root).path();
    volumeParent_ = root == u'/' ? QString() : parent;
    folders_->setRootPath(root);
    invalidateFilter();
    return volumeParent_.isEmpty() ? QModelIndex() : mapFromSource(folders_->index(volumeParent_));
}

QModelIndex FolderTreeModel::indexOf(const QString& folder) const {
    return mapFromSource(folders_->index(folder));
}

QString FolderTreeModel::folderOf(const QModelIndex& index) const {
    return folders_->filePath(mapToSource(index));
}

bool FolderTreeModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (volumeRoot_.isEmpty())
        return true;
    const QModelIndex entry = folders_->index(sourceRow, 0, sourceParent);
    const QString path = folders_->filePath(entry);
    // Above the volume only the path down to its root; inside it everything.
    return isUnder(path, volumeRoot_) || isUnder(volumeRoot_, path);
}

} // namespace linkwerk::app
