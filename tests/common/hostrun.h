// Running r20-host (or a poppler tool) as a child process for end-to-end
// tests: no display, the system's messages in English, the password in
// R20_PASSWORD.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace r20test {

struct Run
{
    int exitCode = -1;
    QString out, err;
};

inline QProcessEnvironment hostEnvironment(const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_PASSWORD"), password);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The system's messages in English, whatever the machine's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// Exit code -1 when the program crashed or ran past five minutes.
inline Run run(const QString &program, const QStringList &args, const QString &password = {})
{
    QProcess p;
    p.setProcessEnvironment(hostEnvironment(password));
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        r.err = QStringLiteral("timed out: ") + program;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace r20test
