#include "OutputFile.h"

#include "EngineError.h"
#include "common/TempFileCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace r20::engine {
namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw EngineError(
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(nativePath(path), reason));
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// stat() of the path, links followed; false when nothing is there.
bool statPath(const QString &path, struct stat &out)
{
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &out) == 0;
}

bool replaceable(const QString &path, const OutputRules &rules, QString &reason)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        reason = f.errorString();
        return false;
    }
    const QByteArray head = f.read(rules.replaceableHeader.size());
    // Nothing to lose in an empty file (one made ready by the caller).
    if (head.isEmpty())
        return true;
    if (head != rules.replaceableHeader)
        return false;
    return !rules.replaceableContent || (f.seek(0) && rules.replaceableContent(f));
}

// The path with its folder's links resolved: two names of one place that
// does not exist yet compare equal. Empty when the folder is not there.
QString placeOf(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

// Refuses `path` when it names one of the protected files. An existing
// file is compared by device and inode (a hard link is the same file); a
// name with nothing there yet by its place, so that a file that comes and
// goes (a database's journal) is refused whether or not it is there now,
// and so is a link that points at it.
void refuseProtected(const QString &path, const struct stat *target, const QStringList &protectedFiles)
{
    QStringList places{placeOf(path)};
    const QFileInfo info(path);
    if (info.isSymLink())
        places << placeOf(info.symLinkTarget());
    for (const QString &kept : protectedFiles) {
        if (kept.isEmpty())
            continue;
        struct stat other = {};
        const bool sameFile = target && statPath(kept, other) && other.st_dev == target->st_dev
                              && other.st_ino == target->st_ino;
        const QString keptPlace = placeOf(kept);
        if (sameFile || (!keptPlace.isEmpty() && places.contains(keptPlace)))
            throw EngineError(QStringLiteral("\"%1\" é o próprio arquivo \"%2\", que não pode ser substituído.")
                                  .arg(nativePath(path), nativePath(QFileInfo(kept).absoluteFilePath())));
    }
}

// What the writers write into: every byte goes to the file's descriptor,
// a write the kernel takes only in part is carried on until all of it is
// written or the system refuses, and the first refusal is kept for commit().
// QFileDevice takes a short write of one large block as a success, which
// let a full disk pass for a complete file.
// The writers hand over each object and table line on its own (tens of
// small writes a PDF page): they are gathered into blocks, and commit()
// hands the kernel the rest before it judges the file.
class WholeWrites : public QIODevice
{
public:
    explicit WholeWrites(int fd) : m_fd(fd)
    {
        m_block.reserve(kBlock);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    // Gives the kernel what is gathered; false once a write was refused.
    bool flushBlock()
    {
        if (!m_block.isEmpty() && m_errno == 0)
            writeAll(m_block.constData(), m_block.size());
        m_block.clear();
        return m_errno == 0;
    }
    // 0 when every byte handed to the kernel was written.
    int failure() const { return m_errno; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_errno != 0)
            return -1;
        if (m_block.size() + size > kBlock && !flushBlock())
            return -1;
        if (size >= kBlock)
            return writeAll(data, size) ? size : -1;
        m_block.append(data, qsizetype(size));
        return size;
    }

private:
    static constexpr qsizetype kBlock = 64 * 1024;

    bool writeAll(const char *data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A zero-byte write of a non-empty block would loop for ever.
                m_errno = n < 0 ? errno : ENOSPC;
                setErrorString(systemReason(m_errno));
                return false;
            }
            done += n;
        }
        return true;
    }

    int m_fd;
    int m_errno = 0;
    QByteArray m_block;
};

} // namespace

void checkOutputPath(const QString &path, const OutputRules &rules)
{
    if (path.isEmpty())
        throw EngineError(QStringLiteral("Nenhum arquivo de saída foi informado."));
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw EngineError(QStringLiteral("A pasta de \"%1\" não existe.").arg(nativePath(path)));

    struct stat target = {};
    if (!statPath(path, target)) {
        if (errno != ENOENT)
            cannotWrite(path, systemReason(errno));
        refuseProtected(path, nullptr, rules.protectedFiles);
        return; // a new file
    }
    // A report written over a disk's device node destroys the disk.
    if (S_ISBLK(target.st_mode))
        throw EngineError(
            QStringLiteral("\"%1\" é um dispositivo de disco, não um arquivo.").arg(nativePath(path)));
    if (S_ISDIR(target.st_mode))
        throw EngineError(QStringLiteral("\"%1\" é uma pasta, não um arquivo.").arg(nativePath(path)));

    refuseProtected(path, &target, rules.protectedFiles);

    if (!S_ISREG(target.st_mode) || rules.force || rules.replaceableHeader.isEmpty())
        return;
    QString reason;
    if (!replaceable(path, rules, reason)) {
        if (!reason.isEmpty())
            throw EngineError(QStringLiteral("O arquivo \"%1\" já existe e não pôde ser lido (%2): ele "
                                             "não será substituído sem a opção de forçar.")
                                  .arg(nativePath(path), reason));
        throw EngineError(QStringLiteral("O arquivo \"%1\" já existe e não é %2: ele não será "
                                         "substituído sem a opção de forçar.")
                              .arg(nativePath(path), rules.kind.isEmpty() ? QStringLiteral("um arquivo deste tipo")
                                                                          : rules.kind));
    }
}

struct OutputFile::Private
{
    QString path;
    std::unique_ptr<QSaveFile> save; // regular files and new ones
    std::unique_ptr<QFile> direct;   // devices and pipes
    std::unique_ptr<WholeWrites> writes;
    // The temporary file beside the target, removed on TERM, INT or HUP.
    std::unique_ptr<TempFileGuard> tempGuard;
    bool committed = false;
};

OutputFile::OutputFile(const QString &path, const OutputRules &rules) : d(std::make_unique<Private>())
{
    d->path = path;
    checkOutputPath(path, rules);
    struct stat target = {};
    if (statPath(path, target) && !S_ISREG(target.st_mode)) {
        // A rename would put a regular file in place of the device node
        // (or of the pipe a reader waits on): write through it instead.
        d->direct = std::make_unique<QFile>(path);
        if (!d->direct->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            cannotWrite(path, d->direct->errorString());
        d->writes = std::make_unique<WholeWrites>(d->direct->handle());
        return;
    }
    // Until its temporary file is registered for removal on a signal.
    const SignalsHeld held;
    d->save = std::make_unique<QSaveFile>(path);
    // Never fall back to writing the file in place: that is what loses the
    // previous file when the folder refuses the temporary one.
    d->save->setDirectWriteFallback(false);
    if (!d->save->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        cannotWrite(path, d->save->errorString());
    d->writes = std::make_unique<WholeWrites>(d->save->handle());
    // QSaveFile does not name its temporary file; its descriptor does.
    char temp[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(d->save->handle());
    const ssize_t n = ::readlink(link.constData(), temp, sizeof temp - 1);
    if (n > 0)
        d->tempGuard = std::make_unique<TempFileGuard>(temp);
}

OutputFile::~OutputFile()
{
    if (d->save && !d->committed)
        d->save->cancelWriting();
}

QString OutputFile::path() const
{
    return d->path;
}

QIODevice *OutputFile::device() const
{
    return d->writes.get();
}

bool OutputFile::inPlace() const
{
    return d->direct != nullptr;
}

void OutputFile::commit()
{
    if (d->committed)
        return;
    d->committed = true;
    if (!d->writes->flushBlock()) {
        // The temporary file is dropped with this object; a device keeps
        // what it took, and the error says the output is not whole.
        if (d->direct)
            d->direct->close();
        cannotWrite(d->path, systemReason(d->writes->failure()));
    }
    if (d->save) {
        if (!d->save->commit())
            cannotWrite(d->path, d->save->errorString());
        d->tempGuard.reset();
        return;
    }
    d->direct->close();
    if (d->direct->error() != QFileDevice::NoError)
        cannotWrite(d->path, d->direct->errorString());
}

} // namespace r20::engine
