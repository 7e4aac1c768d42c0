#include "ProcessEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace r20::runtime {

namespace {

// Qt's own texts: the widgets' (qtbase) catalogue holds the file, print and
// message box dialogs.
QPointer<QTranslator> g_qtTranslator;
bool g_localeNoticeGiven = false;
QtMessageHandler g_previousHandler = nullptr;
bool g_filtering = false;

void filterMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Unable to free statement")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void prepareRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const passwd *pw = getpwuid(uid);
    const QString user = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
    // The folder Qt itself falls back to.
    const QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + user);
    mkdir(dir.constData(), 0700);
    struct stat st
    {
    };
    if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 0777) != 0700)
        return;
    qputenv("XDG_RUNTIME_DIR", dir);
}

void applyProcessSettings()
{
    if (!g_filtering) {
        g_previousHandler = qInstallMessageHandler(filterMessages);
        g_filtering = true;
    }
    // Qt's own texts follow the language the process or the host chose, not
    // the document's fallback below: a batch in the C locale keeps the
    // system's messages as they are.
    const bool portuguese = QLocale().language() == QLocale::Portuguese;
    if (QLocale().language() == QLocale::C) {
        // Weights as "39.989" in a Portuguese document misread by a factor of
        // a thousand: the plant's language is the safe reading.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        if (!g_localeNoticeGiven) {
            g_localeNoticeGiven = true;
            std::fputs("R20: o processo não tem idioma (locale C/POSIX): números e datas em pt_BR "
                       "(escolha outro com --locale ou LANG)\n",
                       stderr);
        }
    }
    if (g_qtTranslator || !portuguese)
        return;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator)) {
        g_qtTranslator = translator;
    } else {
        // Not installed: Qt's dialogs stay in English, nothing else changes.
        delete translator;
    }
}

void releaseProcessSettings()
{
    delete g_qtTranslator.data();
    if (!g_filtering)
        return;
    g_filtering = false;
    // A handler the host installed after ours stays.
    const QtMessageHandler current = qInstallMessageHandler(g_previousHandler);
    if (current != filterMessages)
        qInstallMessageHandler(current);
    g_previousHandler = nullptr;
}

} // namespace r20::runtime
