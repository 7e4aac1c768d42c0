// Every file the engine writes (PDF, archive, print to file) goes through
// OutputFile: the new content lands whole or not at all, and a failed write
// is an error with the system's reason instead of a short file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace r20::engine {

// What may be replaced at an output path.
struct OutputRules
{
    // An existing regular file is replaced only when it starts with these
    // bytes (or is empty): writing a report over a spreadsheet or a
    // database by a slip of the path is refused. Empty: any file.
    QByteArray replaceableHeader;
    // When set, an existing file that starts with the header is replaced
    // only when this also says yes to its content (a workbook among the
    // ZIP archives); `kind` names what is expected in the refusal, with its
    // article ("um PDF").
    std::function<bool(QIODevice &file)> replaceableContent;
    QString kind;
    // Replace an existing file whatever it starts with.
    bool force = false;
    // Files never written, whichever path names them (a link, a relative
    // path, a hard link): compared by device and inode. `force` does not
    // lift this.
    QStringList protectedFiles;
};

// Throws EngineError when `path` must not be written under `rules`: a
// folder that does not exist, a path that is a folder, one of the protected
// files, a disk's device node, an existing file of another kind (unless
// forced). Other devices and pipes (/dev/stdout, a FIFO) pass: they have no
// previous content to keep.
void checkOutputPath(const QString &path, const OutputRules &rules = {});

// One output file. A regular file (or a new one) is written to a temporary
// file in the same folder and renamed over the path by commit(), after its
// data reached the disk: a failure or a killed process leaves the previous
// file as it was and no partial file behind. A device or a pipe cannot be
// replaced by a rename; it is written in place, and every write is checked.
class OutputFile
{
public:
    // Checks the path (checkOutputPath) and opens the output; throws
    // EngineError with the system's message when it cannot.
    explicit OutputFile(const QString &path, const OutputRules &rules = {});
    // Without commit() the output is dropped: the previous file stays.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    QString path() const;
    // Where to write; open for writing. Owned by this object.
    QIODevice *device() const;
    // True when the path is a device or a pipe written in place.
    bool inPlace() const;

    // Makes the output final. Throws EngineError naming the path and the
    // system's reason when any write, the flush to disk or the rename
    // failed; the previous file is then untouched (in place: whatever the
    // device took is gone, the error still says so).
    void commit();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace r20::engine
