// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/foldertree.h"

#include "app/crossing.h"

#include "core/volumes.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSet>
#include <QTreeView>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace linkwerk::app {

namespace {

// Shows one volume at a time as a tree of folders whose entries are read in the background.
// FolderTreeModel sends a path and its current generation to FolderLister, which reads the
// directory on a second thread and sends back sorted names for arrived() to merge into the nodes.
// Requests and answers cross the threads as queued signals, so the nodes stay with the model's
// thread. FolderTree joins the model to the drive box and the view; its syncing_ flag keeps
// changes made by the code from being taken for the user's.
std::atomic<std::uint64_t> lookedUp{0};

// The tree's order: case-insensitive, ties by the code points.
bool folderLess(const QString& a, const QString& b) {
    // "Docs" and "docs" fold to the same, so the second comparison puts "Docs" first. Without it
    // the two would count as equal, and the searches by this order could stop at the wrong one.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

bool isUnder(const QString& path, const QString& root) {
    if (root == u'/')
        return path.startsWith(u'/');
    // The added slash keeps "/home2" from counting as a folder under "/home". The root "/" is
    // handled above because it would become "//" here.
    return path == root || path.startsWith(root + u'/');
}

} // namespace

QStringList realVolumes() {
    // The kernel's list of mounts, read once.
    QStringList roots;
    for (const std::string& root : mountedUserVolumes())
        roots << pathToQt(root);
    return roots;
}

// The longest matching root wins: with "/" and "/mnt/a" mounted, "/mnt/a/x" belongs to "/mnt/a".
// The result is empty when no volume holds the folder.
QString volumeOf(const QStringList& volumes, const QString& folder) {
    QString best;
    for (const QString& root : volumes)
        if (isUnder(folder, root) && root.size() > best.size())
            best = root;
    return best;
}

std::uint64_t FolderLister::entriesLookedUp() {
    return lookedUp.load();
}

// Runs on the lister's thread. A folder that cannot be opened is answered with an empty list, so
// its node still leaves the Listing state.
void FolderLister::list(const QString& folder, quint64 generation) {
    QStringList subfolders;
    // readdir() tells most entries' type itself; only where it does not (a link, a file
    // system that keeps no type) is the entry looked up, so a folder of files costs no
    // more than reading its names.
    if (DIR* dir = ::opendir(pathFromQt(folder).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Asked before every entry, so that closing the model does not have to wait until a
            // huge folder is read to its end.
            if (stop_.load(std::memory_order_relaxed))
                break;
            const char* name = entry->d_name;
            // "." and ".." are left out even when hidden folders are shown; otherwise a folder
            // would list itself and its parent as children.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (name[0] == '.' && !hidden_.load(std::memory_order_relaxed))
                continue;
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                lookedUp.fetch_add(1);
                struct stat st {};
                // With flags 0 the call follows links: a link to a folder counts as a folder,
                // while a broken link fails here and is left out.
                isFolder = ::fstatat(::dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (isFolder)
                subfolders.append(pathToQt(name));
        }
        ::closedir(dir);
    }
    // arrived() merges and searches by this very order, so the list must be sorted with folderLess
    // before it is sent.
    std::sort(subfolders.begin(), subfolders.end(), folderLess);
    emit listed(folder, subfolders, generation);
}

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), folderIcon_(QFileIconProvider().icon(QFileIconProvider::Folder)),
      lister_(new FolderLister(stop_, hidden_)) {
    // The lister has no parent because an object with one cannot be moved to another thread;
    // deleteLater on the thread's finish frees it instead.
    lister_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, lister_, &QObject::deleteLater);
    connect(this, &FolderTreeModel::listingWanted, lister_, &FolderLister::list);
    connect(lister_, &FolderLister::listed, this, &FolderTreeModel::arrived);
    thread_.setObjectName(QStringLiteral("folder tree"));
    thread_.start();
}

FolderTreeModel::~FolderTreeModel() {
    // The flag comes first so that a listing under way breaks off; wait() then makes sure the
    // thread has ended before the members it uses are destroyed.
    stop_ = true;
    thread_.quit();
    thread_.wait();
}

void FolderTreeModel::showVolume(const QString& root) {
    beginResetModel();
    // Answers still on their way for the former tree carry the old number and are dropped in
    // arrived().
    ++generation_;
    volumeRoot_ = root;
    pinned_.clear();
    invisibleRoot_.children.clear();
    auto top = std::make_unique<Node>();
    // The top entry's name is the volume's whole path, such as "/mnt/a", not a last part; pathOf()
    // builds every other path on it.
    top->name = root;
    top->parent = &invisibleRoot_;
    invisibleRoot_.children.push_back(std::move(top));
    endResetModel();
}

QString FolderTreeModel::pathOf(const Node* node) const {
    if (node->parent == &invisibleRoot_)
        return node->name;
    const QString above = pathOf(node->parent);
    // Volume "/" already ends in a slash, so "home" below it gives "/home"; below "/mnt/a", "x"
    // gives "/mnt/a/x".
    return above.endsWith(u'/') ? above + node->name : above + u'/' + node->name;
}

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer())
                           : const_cast<Node*>(&invisibleRoot_);
}

QModelIndex FolderTreeModel::indexOf(const Node* node) const {
    if (node == &invisibleRoot_)
        return {};
    // The index takes the row stored in the node, so whoever inserts or removes children must
    // renumber those behind them.
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

// The entry of `folder`; with `make`, missing entries on the way are made.
FolderTreeModel::Node* FolderTreeModel::find(const QString& folder, bool make) {
    if (invisibleRoot_.children.empty() || !isUnder(folder, volumeRoot_))
        return nullptr;
    Node* node = invisibleRoot_.children.front().get();
    // For volume "/mnt/a" and folder "/mnt/a/x/y" the rest is "/x/y", giving the parts "x" and
    // "y". The volume itself gives no parts, and the loop leaves its own node as the result.
    const QStringList parts = folder.mid(volumeRoot_.size()).split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        auto& children = node->children;
        const auto at =
            std::lower_bound(children.begin(), children.end(), part,
                             [](const std::unique_ptr<Node>& child, const QString& name) {
                                 return folderLess(child->name, name);
                             });
        if (at != children.end() && (*at)->name == part) {
            node = at->get();
            continue;
        }
        if (!make)
            return nullptr;
        // The row is worked out before insert(), which invalidates the iterator `at`. Inserting at
        // the lower bound keeps the children sorted.
        const int row = static_cast<int>(at - children.begin());
        insert(node, row, {part});
        node = children[static_cast<std::size_t>(row)].get();
    }
    return node;
}

// The names must be sorted, new to the parent, not empty as a list, and fit together at `row`.
// Three names at row 2 are announced as rows 2 to 4.
void FolderTreeModel::insert(Node* parent, int row, const QStringList& names) {
    beginInsertRows(indexOf(parent), row, row + static_cast<int>(names.size()) - 1);
    // Nodes live on the heap because model indexes hold their addresses; growing the vector moves
    // the pointers, not the nodes.
    std::vector<std::unique_ptr<Node>> made;
    made.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        auto node = std::make_unique<Node>();
        node->name = name;
        node->parent = parent;
        made.push_back(std::move(node));
    }
    auto& children = parent->children;
    children.insert(children.begin() + row, std::make_move_iterator(made.begin()),
                    std::make_move_iterator(made.end()));
    // Must be done before endInsertRows(), since views then ask for indexes and parents that rely
    // on these rows.
    for (std::size_t i = static_cast<std::size_t>(row); i < children.size(); ++i)
        children[i]->row = static_cast<int>(i);
    endInsertRows();
}

// More than a lookup: it makes missing entries, pins the path and asks for the listing of every
// unlisted folder from the target up to the volume. This lets a deep folder be selected before its
// parents have been read.
QModelIndex FolderTreeModel::indexOf(const QString& folder) {
    Node* node = find(folder, true);
    if (node == nullptr)
        return {};
    // Keeps arrived() from removing the entries on this path when a listing lacks them, as with a
    // hidden folder.
    pinned_ = folder;
    for (Node* n = node; n != &invisibleRoot_; n = n->parent)
        if (n->state == Node::State::Unlisted)
            request(n);
    return indexOf(node);
}

QString FolderTreeModel::folderOf(const QModelIndex& index) const {
    return index.isValid() ? pathOf(nodeOf(index)) : QString();
}

void FolderTreeModel::relist(const QModelIndex& index) {
    // A folder already being listed is left alone, as its answer is still to come.
    Node* node = nodeOf(index);
    if (node != &invisibleRoot_ && node->state != Node::State::Listing)
        request(node);
}

void FolderTreeModel::request(Node* node) {
    // Set before the signal goes out; canFetchMore() is then false and the view does not ask a
    // second time.
    node->state = Node::State::Listing;
    emit listingWanted(pathOf(node), generation_);
}

// The subfolders of a folder have arrived: entries already there stay (the view's
// selection and expansion hold on to them), new ones come in, and vanished ones go,
// except those on the way to the folder shown.
void FolderTreeModel::arrived(const QString& folder, const QStringList& subfolders,
                              quint64 generation) {
    // Comparing paths would not be enough: after a change to another volume and back, an old
    // answer would fit the new tree.
    if (generation != generation_)
        return;
    // Looked up by path, since the node may have been removed after the request; it is not made
    // again for a late answer.
    Node* node = find(folder, false);
    if (node == nullptr)
        return;
    node->state = Node::State::Listed;
    auto& children = node->children;
    // Both lists are in the same order, so one pass merges them, with `row` walking the children
    // and `i` the new names.
    std::size_t row = 0;
    for (qsizetype i = 0; i < subfolders.size();) {
        while (row < children.size() && folderLess(children[row]->name, subfolders[i]))
            ++row;
        if (row < children.size() && children[row]->name == subfolders[i]) {
            ++row, ++i;
            continue;
        }
        // A run of new names before the next entry already there.
        qsizetype end = i + 1;
        // With children a, d and new names a, b, c, d: a matches, then the run starts at b and
        // ends before d, so b and c go in together at row 1 and the walk goes on at row 3, where d
        // matches.
        while (end < subfolders.size() &&
               (row == children.size() || folderLess(subfolders[end], children[row]->name)))
            ++end;
        insert(node, static_cast<int>(row), subfolders.mid(i, end - i));
        row += static_cast<std::size_t>(end - i);
        i = end;
    }
    // After the merge the children hold all the new names, so equal counts mean that nothing has
    // vanished and the search can be skipped.
    if (static_cast<std::size_t>(subfolders.size()) != children.size()) {
        // Backwards, so that a removal does not shift the rows still to be checked.
        for (std::size_t r = children.size(); r-- > 0;) {
            const QString path = pathOf(children[r].get());
            if (std::binary_search(subfolders.begin(), subfolders.end(), children[r]->name,
                                   folderLess) ||
                isUnder(pinned_, path))
                continue;
            beginRemoveRows(indexOf(node), static_cast<int>(r), static_cast<int>(r));
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(r));
            for (std::size_t k = r; k < children.size(); ++k)
                children[k]->row = static_cast<int>(k);
            endRemoveRows();
        }
    }
    emit folderLoaded(folder);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node->children.size())
        return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    // The volume's parent is the invisible root, for which indexOf() gives the invalid index that
    // Qt expects for top-level entries.
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return pathForDisplay(nodeOf(index)->name);
    if (role == FolderBytesRole) {
        // The whole path in the file system's own bytes, while the display role gives just the
        // entry's name in a form meant for showing.
        const std::string bytes = pathFromQt(pathOf(nodeOf(index)));
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    if (role == Qt::DecorationRole)
        return folderIcon_;
    return {};
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    // Until its listing arrives a folder may have subfolders.
    return !node->children.empty() ||
           (node != &invisibleRoot_ && node->state != Node::State::Listed);
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    const Node* node = nodeOf(parent);
    return node != &invisibleRoot_ && node->state == Node::State::Unlisted;
}

// Adds no rows itself; they come in later through arrived().
void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        request(nodeOf(parent));
}

FolderTree::FolderTree(QComboBox* drives, QTreeView* tree, QObject* parent)
    : QObject(parent), drives_(drives), tree_(tree), model_(new FolderTreeModel(this)) {
    // Must precede the connection below, because setModel() gives the view a new selection model.
    tree_->setModel(model_);
    tree_->setHeaderHidden(true);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &FolderTree::currentChanged);
    connect(drives_, &QComboBox::currentIndexChanged, this, [this] {
        if (!syncing_)
            emit driveChanged();
    });
    // The folders arrive in the background and push the selected one out of sight; bring
    // it back whenever a folder on its way has been read.
    connect(model_, &FolderTreeModel::folderLoaded, this, [this](const QString& loaded) {
        if (centring_ && isUnder(folder_, loaded))
            centre();
    });
}

void FolderTree::setVolumes(const QStringList& volumes) {
    // Clearing and filling the box changes its current index, which would otherwise be reported as
    // driveChanged().
    const QScopedValueRollback guard(syncing_, true);
    volumes_ = volumes;
    drives_->clear();
    for (const QString& root : volumes_)
        drives_->addItem(QIcon::fromTheme(QStringLiteral("drive-harddisk")), root, root);
}

void FolderTree::showSelectedVolume() {
    const QString volume = drives_->currentData().toString();
    // Goes back to the folder last shown on this volume, or to its root when there was none or
    // when that folder no longer exists.
    QString folder = lastFolder_.value(volume, volume);
    struct stat st {};
    if (::stat(pathFromQt(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        folder = volume;
    showFolder(folder);
}

void FolderTree::setShowHidden(bool show) {
    model_->setShowHidden(show);
    // Listed afresh from the volume's root down to the folder shown.
    const QString folder = folder_;
    // Makes showFolder() see a changed volume and build the tree anew, even though the volume is
    // the same.
    shownVolume_.clear();
    showFolder(folder);
}

void FolderTree::showFolder(const QString& folder) {
    const QScopedValueRollback guard(syncing_, true);
    QString volume = volumeOf(volumes_, folder);
    // A folder outside all volumes falls back to the first one, or to "/" when there are none. In
    // that last case indexOf() below gives -1, which leaves the box without a selection.
    if (volume.isEmpty())
        volume = volumes_.value(0, QStringLiteral("/"));
    if (volume != shownVolume_) {
        shownVolume_ = volume;
        drives_->setCurrentIndex(static_cast<int>(volumes_.indexOf(volume)));
        model_->showVolume(volume);
    }
    folder_ = folder;
    lastFolder_.insert(volume, folder);
    const QModelIndex index = model_->indexOf(folder);
    if (index.isValid()) {
        tree_->setCurrentIndex(index);
        tree_->expand(index);
        // Stays set while the listings arrive, so that each one on the path centres the folder
        // again, until the user selects another.
        centring_ = true;
        centre();
    }
}

void FolderTree::currentChanged(const QModelIndex& current) {
    if (syncing_ || !current.isValid())
        return;
    // Selecting a folder opens it. The view is not scrolled now: Qt is still handling
    // the press, and a row moved under the pointer would take the highlight.
    centring_ = false;
    folder_ = model_->folderOf(current);
    lastFolder_.insert(shownVolume_, folder_);
    {
        const QScopedValueRollback guard(syncing_, true);
        // Called for its effects, pinning the folder and requesting what is unlisted. relist()
        // then reads a folder again that was already listed, and skips one just requested.
        model_->indexOf(folder_);
        model_->relist(current);
        tree_->expand(current);
    }
    // Sent after the guard has ended, so that a selection change made in response is not swallowed
    // by syncing_.
    emit folderOpened();
}

// The selected folder in the middle of the tree, so that its subfolders show below it.
void FolderTree::centre() {
    tree_->scrollTo(tree_->currentIndex(), QAbstractItemView::PositionAtCenter);
}

} // namespace linkwerk::app
