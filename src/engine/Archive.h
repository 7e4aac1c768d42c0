#pragma once

#include <QString>

#include <memory>

namespace r20::engine {

class Document;

// Report archive: the generated pages saved as they are (display lists,
// fonts, images), to be viewed or printed later without the data. The file
// is a versioned binary stream; a file of another kind or version, or a
// damaged one, is refused with an EngineError.

// The user's documents folder + "/ReportArchive.raf".
QString defaultArchivePath();

void writeArchive(const Document &document, const QString &path);
std::shared_ptr<const Document> readArchive(const QString &path);

} // namespace r20::engine
