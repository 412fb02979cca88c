#include "trash.h"

#include "core/durablefile.h"
#include "platformlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vevez::platform {
namespace {

// NAME.trashinfo must fit in one file name of the info folder.
constexpr qsizetype kNameMax = 255;
constexpr QLatin1String kInfoSuffix(".trashinfo");
// Numbered names first ("IMG_0001 (2).jpg", as elsewhere in the program); after that
// many, a random number, so that a trash holding thousands of one name still takes one
// more quickly. Both loops are bounded.
constexpr int kNumberedNames = 100;
constexpr int kRandomNames = 100;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

// The reason for an errno value, to follow a colon inside a sentence.
QString reasonOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOTDIR:
        return QStringLiteral("um dos elementos do caminho não é uma pasta");
    case ENOENT:
        return QStringLiteral("um dos elementos do caminho não existe");
    case EXDEV:
        return QStringLiteral("a Reciclagem fica noutro disco");
    case EBUSY:
        return QStringLiteral("está em uso pelo sistema");
    case EINVAL:
        return QStringLiteral("a Reciclagem fica dentro desta pasta");
    default: {
        QString text = DiskErrorText(errorNumber);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    }
    }
}

// Makes the folder and every missing folder above it with mode 0700, the rule for
// folders made under XDG_DATA_HOME. 0 or an errno value.
int makeFolders(const QString& folder)
{
    const QByteArray name = native(folder);
    struct stat st = {};
    if (::stat(name.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder) {
        if (const int failed = makeFolders(parent))
            return failed;
    }
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    if (::stat(name.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The disk a path is on, or would be on once made: that of its nearest existing folder.
bool deviceOf(const QString& path, dev_t* device)
{
    QString probe = QDir::cleanPath(path);
    for (;;) {
        struct stat st = {};
        if (::stat(native(probe).constData(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        const QString up = QFileInfo(probe).path();
        if (up == probe)
            return false;
        probe = up;
    }
}

// The top folder of the mount holding the folder: the highest folder above it on the
// same disk.
QString topFolderOf(const QString& folder, dev_t device)
{
    QString top = folder;
    for (;;) {
        const QString up = QFileInfo(top).path();
        struct stat st = {};
        if (up == top || ::stat(native(up).constData(), &st) != 0 || st.st_dev != device)
            return top;
        top = up;
    }
}

// A trash folder of this user on another disk: made 0700 when missing, used only when it
// is a real folder (no symbolic link, which could lead anywhere) owned by this user.
// Empty, or why not.
QString ownFolder(const QString& folder)
{
    const QByteArray name = native(folder);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return QStringLiteral("\"%1\" não pôde ser lida: %2").arg(folder, reasonOf(errno));
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("\"%1\" não pôde ser criada: %2").arg(folder, reasonOf(errno));
        if (::lstat(name.constData(), &st) != 0)
            return QStringLiteral("\"%1\" não pôde ser lida: %2").arg(folder, reasonOf(errno));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" não é uma pasta").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("\"%1\" pertence a outro utilizador").arg(folder);
    return {};
}

// files/ and info/ inside a trash folder. Empty, or why not.
QString makeTrashParts(const QString& root)
{
    for (const QString& part : {QStringLiteral("files"), QStringLiteral("info")}) {
        const QString folder = joined(root, part);
        if (const int failed = makeFolders(folder))
            return QStringLiteral("\"%1\" não pôde ser criada: %2").arg(folder, reasonOf(failed));
    }
    return {};
}

struct TrashFolder
{
    QString root;
    // The mount's top folder for a trash on another disk (Path= is relative to it);
    // empty for the home trash (Path= is absolute).
    QString top;
};

// The trash of another disk: the administrator's $top/.Trash/$uid when .Trash is a
// real, sticky folder, else $top/.Trash-$uid. Empty, or why neither can be used.
QString topFolderTrash(const QString& top, TrashFolder* trash)
{
    const QString uid = QString::number(::getuid());
    const QString shared = joined(top, QStringLiteral(".Trash"));
    struct stat st = {};
    // A .Trash that is a link or not sticky could be anybody's: it is passed over.
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX) != 0) {
        const QString root = joined(shared, uid);
        if (ownFolder(root).isEmpty() && makeTrashParts(root).isEmpty()) {
            *trash = {root, top};
            return {};
        }
    } else if (::lstat(native(shared).constData(), &st) == 0) {
        qCWarning(lcPlatform) << "trash: passing over" << shared
                              << "(a link, or not a sticky folder)";
    }
    const QString root = joined(top, QStringLiteral(".Trash-") + uid);
    QString why = ownFolder(root);
    if (why.isEmpty())
        why = makeTrashParts(root);
    if (!why.isEmpty())
        return why;
    *trash = {root, top};
    return {};
}

// The name the entry takes in the trash, for the given attempt (0: the item's own).
QString candidateName(const QString& name, bool folder, int attempt)
{
    QString stem = name;
    QString extension;
    const qsizetype dot = folder ? -1 : name.lastIndexOf(u'.');
    if (dot > 0) {
        stem = name.left(dot);
        extension = name.mid(dot);
    }
    QString number;
    if (attempt > 0 && attempt <= kNumberedNames)
        number = QStringLiteral(" (%1)").arg(attempt + 1);
    else if (attempt > kNumberedNames)
        number = QStringLiteral(" (%1)").arg(QRandomGenerator::global()->generate(), 0, 16);
    const auto fits = [&] {
        return native(stem + number + extension + kInfoSuffix).size() <= kNameMax;
    };
    const auto cut = [&] {
        while (!stem.isEmpty() && !fits()) {
            stem.chop(1);
            if (!stem.isEmpty() && stem.back().isHighSurrogate())
                stem.chop(1);
        }
    };
    cut();
    if (!fits()) { // an extension too long to keep whole
        stem = name;
        extension.clear();
        cut();
    }
    return stem + number + extension;
}

// Writes the whole buffer. 0 or an errno value.
int writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

} // namespace

QString HomeTrashFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The base-directory rules: an unset, empty or relative value is not used.
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        data = joined(home, QStringLiteral(".local/share"));
    }
    return joined(QDir::cleanPath(data), QStringLiteral("Trash"));
}

bool MoveToTrash(const QString& path, QString* error, QString* trashedAs)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString name = QFileInfo(absolute).fileName();
    const QString shown = QDir::toNativeSeparators(absolute);
    struct stat self = {};
    const bool exists = !name.isEmpty() && ::lstat(native(absolute).constData(), &self) == 0;
    const int missing = exists ? 0 : errno;
    const bool folder = exists && S_ISDIR(self.st_mode);
    const auto refuse = [&](const QString& reason) {
        qCWarning(lcPlatform) << "trash: not moved" << absolute << reason;
        if (error) {
            *error = QStringLiteral("Não foi possível enviar \"%1\" para a Reciclagem: %2.\n%3")
                         .arg(shown, reason,
                              folder ? QStringLiteral("A pasta ficou onde estava.")
                                     : QStringLiteral("O ficheiro ficou onde estava."));
        }
        return false;
    };
    if (name.isEmpty())
        return refuse(QStringLiteral("não é um ficheiro nem uma pasta"));
    if (!exists) {
        if (error) {
            *error = missing == ENOENT
                         ? QStringLiteral("\"%1\" já não existe.").arg(shown)
                         : QStringLiteral("Não foi possível enviar \"%1\" para a Reciclagem: %2.")
                               .arg(shown, reasonOf(missing));
        }
        return false;
    }

    // Its real place: the folder without links, where the rename happens.
    const QString parent = QFileInfo(QFileInfo(absolute).path()).canonicalFilePath();
    struct stat parentStat = {};
    if (parent.isEmpty() || ::stat(native(parent).constData(), &parentStat) != 0)
        return refuse(QStringLiteral("a pasta onde se encontra não pôde ser lida"));
    const QString original = joined(parent, name);

    TrashFolder trash;
    const QString home = HomeTrashFolder();
    dev_t homeDevice = 0;
    if (deviceOf(home, &homeDevice) && homeDevice == parentStat.st_dev) {
        // On the home trash's disk, only the home trash may take it.
        const QString why = makeTrashParts(home);
        if (!why.isEmpty())
            return refuse(QStringLiteral("a pasta da Reciclagem %1").arg(why));
        trash = {QFileInfo(home).canonicalFilePath(), {}};
    } else {
        const QString top = topFolderOf(parent, parentStat.st_dev);
        const QString why = topFolderTrash(top, &trash);
        if (!why.isEmpty()) {
            return refuse(QStringLiteral("o disco onde se encontra (\"%1\") não tem Reciclagem "
                                         "utilizável, pois %2")
                              .arg(QDir::toNativeSeparators(top), why));
        }
    }
    if (trash.root == original || trash.root.startsWith(original + u'/'))
        return refuse(reasonOf(EINVAL));

    // Path= holds the file system's bytes, escaped as in URLs; on another disk it is
    // relative to that disk's top folder, so the entry survives a new mount point.
    QByteArray recorded = native(original);
    if (!trash.top.isEmpty()) {
        recorded = native(trash.top == QLatin1String("/") ? original.mid(1)
                                                          : original.mid(trash.top.size() + 1));
    }
    const QByteArray info =
        QByteArrayLiteral("[Trash Info]\nPath=") + QUrl::toPercentEncoding(recorded, "/") +
        QByteArrayLiteral("\nDeletionDate=") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        '\n';

    const QString infoFolder = joined(trash.root, QStringLiteral("info"));
    const QString filesFolder = joined(trash.root, QStringLiteral("files"));
    for (int attempt = 0; attempt <= kNumberedNames + kRandomNames; ++attempt) {
        const QString entry = candidateName(name, folder, attempt);
        const QByteArray infoFile = native(joined(infoFolder, entry + kInfoSuffix));
        // The info file is the claim on the name: made exclusively, before the move.
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return refuse(QStringLiteral("a entrada da Reciclagem não pôde ser criada (%1)")
                              .arg(reasonOf(errno)));
        }
        const QString target = joined(filesFolder, entry);
        struct stat taken = {};
        if (::lstat(native(target).constData(), &taken) == 0) { // left over without its info
            ::close(fd);
            ::unlink(infoFile.constData());
            continue;
        }
        int failed = writeAll(fd, info);
        if (::close(fd) != 0 && failed == 0)
            failed = errno;
        if (failed == 0 &&
            ::rename(native(original).constData(), native(target).constData()) == 0) {
            if (trashedAs)
                *trashedAs = target;
            return true;
        }
        const bool moving = failed == 0;
        failed = failed ? failed : errno;
        ::unlink(infoFile.constData());
        return refuse(moving
                          ? QStringLiteral("o sistema recusou a mudança (%1)").arg(reasonOf(failed))
                          : QStringLiteral("a entrada da Reciclagem não pôde ser escrita (%1)")
                                .arg(reasonOf(failed)));
    }
    return refuse(QStringLiteral("a Reciclagem já tem demasiados itens com este nome"));
}

} // namespace vevez::platform
