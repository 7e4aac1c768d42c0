// r20-plant: creates an empty plant database or a demo plant, on SQLite or PostgreSQL.
#include "demoplant.h"
#include "planterror.h"
#include "plantschema.h"
#include "plantserver.h"

#include "common/TempFileCleanup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace r20db;

namespace {

// The day range and the defaults are written out by hand here, while parse() takes its upper limit
// from kMaxDemoDays and the defaults come from DemoOptions. A change there needs the same change
// in this text, which --help prints as it stands.
const char kHelp[] = R"(Usage:
  r20-plant demo   (--sqlite PATH | --postgresql URL) [--scale N] [--seed S]
                   [--today YYYY-MM-DD] [--days N] [--force] [LOGIN OPTIONS]
  r20-plant schema (--sqlite PATH | --postgresql URL) [--force] [LOGIN OPTIONS]
  r20-plant --help | --version

Commands:
  demo     creates the plant database and fills it with a deterministic demo
           plant: two companies, three deboning lines and a slaughter line,
           --days days of production orders ending on --today.
  schema   creates an empty plant database (schemas, tables, routines).

Where:
  --sqlite PATH       a SQLite file. It is written beside PATH and moved into
                      place when complete, so a failed run leaves PATH as it was.
  --postgresql URL    postgresql://[user[:password]@][host][:port]/dbname
                      [?host=/socket/dir&port=N]. The user must be allowed to
                      create schemas and roles. A database that does not exist
                      yet is created (through the "postgres" database of the
                      same server).

Options:
  --scale N           size of the demo plant (default 1; 100 gives thousands
                      of orders for benchmarks).
  --seed S            seed of the generator (default 20): same seed, same plant.
  --today YYYY-MM-DD  last day of the generated period (default: today).
  --days N            days of production ending on --today, the plant's history
                      (default 30; 1 to 3660). Every day holds as much as a day
                      of a 30-day plant of the same scale: a longer history
                      adds older days.
  --force             replace a database that r20-plant did not create. Without
                      it, only an empty database or a plant made by r20-plant
                      is replaced.
  --login-user NAME   PostgreSQL: also create (or update) the login user NAME,
                      member of the role valto_user (NOINHERIT: it reads the
                      plant after SET ROLE valto_user).
  --login-password-env VAR
                      the environment variable holding that user's password
                      (passwords are never given on the command line).

On success a summary (rows per table, seconds) goes to standard output. On
failure one line goes to standard error and the exit status is not zero.
)";

// What parse() guarantees once it returns: command is "demo" or "schema", exactly one of sqlite
// and postgresql is filled, and loginUser and loginPasswordEnv are both filled or both empty. The
// run functions rely on this and do not check it again.
struct Options
{
    QString command;
    QString sqlite;
    QString postgresql;
    // An invalid demo.today means that --today was not given; printSummary() then shows the
    // current date.
    DemoOptions demo;
    bool force = false;
    QString loginUser;
    // The name of the environment variable, not the password; loginPassword() reads the value when
    // it is needed.
    QString loginPasswordEnv;
};

// Exit status 2 marks a mistake in the arguments or the password variable, 1 a failure of the work
// itself. std::exit() does not unwind the stack, so the destructors of the callers' locals do not
// run: whatever must go, such as a temporary file, has to be removed before this call. For the
// same reason a catch block around the caller never sees it.
[[noreturn]] void fail(const QString &message, int code = 1)
{
    // One line, whatever the message holds.
    std::fprintf(stderr, "r20-plant: %s\n", qPrintable(message.simplified()));
    std::exit(code);
}

Options parse(const QStringList &args)
{
    Options o;
    if (args.size() < 2)
        fail(QStringLiteral("no command given (try --help)"), 2);
    // Takes the word after option i and moves i onto it, so that the loop's own ++i goes past the
    // value. With "demo --scale 5", i is 2 at --scale, becomes 3 here, and the loop goes on at 4.
    auto value = [&](int &i) -> QString {
        if (i + 1 >= args.size())
            fail(QStringLiteral("%1 needs a value").arg(args.at(i)), 2);
        return args.at(++i);
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (a == QLatin1String("--version")) {
            std::printf("r20-plant %s\n", R20_VERSION);
            // The command counts only as the first word. A known option in that place is still
            // read, but the run then ends with "no command given"; any other word there is
            // reported as an unknown command, and later on as an unknown option.
            std::exit(0);
        } else if (i == 1 && (a == QLatin1String("demo") || a == QLatin1String("schema"))) {
            o.command = a;
        } else if (a == QLatin1String("--sqlite")) {
            o.sqlite = value(i);
        } else if (a == QLatin1String("--postgresql")) {
            o.postgresql = value(i);
        } else if (a == QLatin1String("--scale")) {
            bool ok = false;
            const QString v = value(i);
            o.demo.scale = v.toInt(&ok);
            // The two tests catch different input: "1.5" or "abc" leaves ok false, while 0 or
            // 10001 converts well and fails the range.
            if (!ok || o.demo.scale < 1 || o.demo.scale > 10000)
                fail(QStringLiteral("--scale must be a whole number from 1 to 10000, not \"%1\"")
                         .arg(v),
                     2);
        } else if (a == QLatin1String("--seed")) {
            bool ok = false;
            const QString v = value(i);
            o.demo.seed = v.toULongLong(&ok);
            if (!ok)
                fail(
                    QStringLiteral("--seed must be a non-negative whole number, not \"%1\"").arg(v),
                    2);
        } else if (a == QLatin1String("--today")) {
            const QString v = value(i);
            // The format wants two digits for month and day, and an impossible day such as 30
            // February also gives an invalid date, so one isValid() test covers both.
            o.demo.today = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!o.demo.today.isValid())
                fail(QStringLiteral("--today must be a date YYYY-MM-DD, not \"%1\"").arg(v), 2);
        } else if (a == QLatin1String("--days")) {
            bool ok = false;
            const QString v = value(i);
            o.demo.days = v.toInt(&ok);
            if (!ok || o.demo.days < 1 || o.demo.days > kMaxDemoDays)
                fail(QStringLiteral("--days must be a whole number from 1 to %1, not \"%2\"")
                         .arg(kMaxDemoDays)
                         .arg(v),
                     2);
        } else if (a == QLatin1String("--force")) {
            o.force = true;
        } else if (a == QLatin1String("--login-user")) {
            o.loginUser = value(i);
        } else if (a == QLatin1String("--login-password-env")) {
            o.loginPasswordEnv = value(i);
        } else if (i == 1) {
            fail(QStringLiteral("unknown command \"%1\" (try --help)").arg(a), 2);
        } else {
            fail(QStringLiteral("unknown option \"%1\" (try --help)").arg(a), 2);
        }
    }
    if (o.command.isEmpty())
        fail(QStringLiteral("no command given (try --help)"), 2);
    // Equal means both missing or both given, and either is refused. An empty value counts as
    // missing.
    if (o.sqlite.isEmpty() == o.postgresql.isEmpty())
        fail(QStringLiteral("give exactly one of --sqlite PATH and --postgresql URL"), 2);
    if (o.loginUser.isEmpty() != o.loginPasswordEnv.isEmpty())
        fail(QStringLiteral("--login-user and --login-password-env go together"), 2);
    // Compares values rather than remembering which options were seen, so "schema --scale 1"
    // passes: it asks for nothing but the default.
    if (o.command == QLatin1String("schema")
        && (o.demo.scale != 1 || o.demo.today.isValid() || o.demo.days != DemoOptions().days))
        fail(QStringLiteral("--scale, --today and --days belong to the demo command"), 2);
    return o;
}

// s.seconds is the time the summary itself reports, totalSeconds the time since main() started its
// timer.
void printSummary(const Options &o, const QString &where, const DemoSummary &s,
                  double totalSeconds)
{
    QTextStream out(stdout);
    out << (o.command == QLatin1String("demo") ? "Demo plant" : "Empty plant") << " written to "
        << where << '\n';
    if (o.command == QLatin1String("demo"))
        out << "  scale " << o.demo.scale << ", seed " << o.demo.seed << ", " << o.demo.days
            << " days, period ending "
            << (o.demo.today.isValid() ? o.demo.today : QDate::currentDate()).toString(Qt::ISODate)
            << '\n';
    // A field width stays set on the stream until changed. It is 44 for the name alone and back to
    // 0 before the count, or the count, the line end and the next indent would be padded as well.
    for (const auto &c : s.rowCounts)
        out << "  " << qSetFieldWidth(44) << Qt::left << c.first << qSetFieldWidth(0) << c.second
            << '\n';
    out << "  " << qSetFieldWidth(44) << Qt::left << "total rows" << qSetFieldWidth(0)
        << s.totalRows() << '\n';
    if (!o.loginUser.isEmpty() && o.sqlite.isEmpty())
        out << "  login user " << o.loginUser << " (NOINHERIT member of valto_user)\n";
    out << QStringLiteral("  %1 s generating, %2 s in all")
               .arg(s.seconds, 0, 'f', 2)
               .arg(totalSeconds, 0, 'f', 2)
        << '\n';
}

// The common part of both back ends: the tables must exist before the generator runs or the rows
// are counted. The schema command counts too, so printSummary() has a list to print for either
// command.
DemoSummary fill(QSqlDatabase &db, const Options &o)
{
    createPlantSchema(db);
    if (o.command == QLatin1String("demo"))
        return generateDemoPlant(db, o.demo);
    DemoSummary s;
    s.rowCounts = countPlantRows(db);
    return s;
}

// An unset variable and an empty one are treated alike and end the program, so an empty password
// never reaches createLoginUser().
QString loginPassword(const Options &o)
{
    const QByteArray v = qgetenv(qPrintable(o.loginPasswordEnv));
    if (v.isEmpty())
        fail(QStringLiteral("the environment variable %1 is empty or not set")
                 .arg(o.loginPasswordEnv),
             2);
    return QString::fromLocal8Bit(v);
}

// Builds the whole plant in a temporary file and renames it over the target as the last change on
// disk. Until that rename the old file is only inspected, so a PlantError on the way leaves it in
// place.
void runSqlite(const Options &o, QElapsedTimer &timer)
{
    const QFileInfo target(o.sqlite);
    if (target.exists() && !target.isFile())
        fail(QStringLiteral("%1 is not a file").arg(o.sqlite));
    if (!QFileInfo(target.absolutePath()).isDir())
        fail(QStringLiteral("folder %1 does not exist").arg(target.absolutePath()));
    // A missing or zero-length target holds nothing to lose and skips the inspection.
    if (target.exists() && target.size() > 0) {
        PlantState state = PlantState::Foreign;
        {
            // The handle lives in its own block because QSqlDatabase::removeDatabase() must run
            // when no QSqlDatabase or query still uses the connection. The other connections here
            // are scoped for the same reason.
            QSqlDatabase db =
                PlantServer::parse(o.sqlite).open(QStringLiteral("r20-plant-inspect"));
            state = inspectPlant(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("r20-plant-inspect"));
        if (state == PlantState::Foreign && !o.force)
            fail(QStringLiteral(
                     "%1 holds data that r20-plant did not create; use --force to replace it")
                     .arg(o.sqlite));
    }
    // Build beside the target and move into place only when complete. The
    // temporary name is unpredictable and created exclusively (O_EXCL, mode
    // 0600), so no file or link planted in the folder is followed or removed.
    std::optional<r20::SignalsHeld> held(std::in_place);
    // The temporary file shares the target's folder, because rename() cannot move a file from one
    // file system to another.
    QTemporaryFile probe(target.absoluteFilePath() + QStringLiteral(".r20-plant-XXXXXX.tmp"));
    // The file has to outlive this object to become the plant, so the failing paths below remove
    // it themselves.
    probe.setAutoRemove(false);
    if (!probe.open())
        fail(QStringLiteral("cannot write in %1: %2").arg(target.absolutePath(), probe.errorString()));
    const QString temp = probe.fileName();
    // Closing leaves a zero-length file behind, which SQLite opens as an empty database.
    probe.close();
    // A TERM, INT or HUP while it is filled removes it too.
    const QByteArray tempName = QFile::encodeName(temp);
    const r20::TempFileGuard tempGuard(tempName.constData());
    // Ends the hold only now that the guard exists. It began before the file was created; ended
    // sooner, it would leave a moment when the file is there and no guard knows its name.
    held.reset();
    DemoSummary summary;
    try {
        PlantServer server = PlantServer::parse(temp);
        QSqlDatabase db = server.openForWriting(QStringLiteral("r20-plant"));
        {
            QSqlQuery q(db);
            // A throwaway file until it is complete: no journal needed while filling it.
            q.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
            // This setting belongs to the connection and is not stored in the file, so it needs no
            // resetting below.
            q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        }
        summary = fill(db, o);
        {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            // The planner statistics are stored in tables of the database itself and so move with
            // the file.
            q.exec(QStringLiteral("ANALYZE"));
        }
        db.close();
    } catch (const PlantError &e) {
        // By now unwinding has destroyed the handle and its queries, so the connection can be
        // removed; the file goes next, and fail() comes last because it does not return.
        QSqlDatabase::removeDatabase(QStringLiteral("r20-plant"));
        QFile::remove(temp);
        fail(e.message());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("r20-plant"));
    // The plant keeps the permissions of the file it replaces; a new one
    // gets those of any new file (0666 less the umask), not the 0600 of
    // the temporary file.
    mode_t mode = 0;
    struct stat old
    {};
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0) {
        // Keeps the permission, set-id and sticky bits and drops the file type: 0100640 becomes
        // 0640.
        mode = old.st_mode & 07777;
    } else {
        // umask() can only be read by setting it, hence the second call that puts the old value
        // back. A mask of 0022 gives 0666 & ~0022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // Done before the rename, so the plant never appears under its final name with the temporary
    // file's mode.
    if (::chmod(QFile::encodeName(temp).constData(), mode) != 0) {
        QFile::remove(temp);
        fail(QStringLiteral("cannot set the permissions of %1").arg(temp));
    }
    // rename() replaces an existing target in one step: another process opening the path finds
    // either the old plant or the complete new one.
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        QFile::remove(temp);
        fail(QStringLiteral("cannot replace %1").arg(o.sqlite));
    }
    if (!o.loginUser.isEmpty())
        loginPassword(o); // checked for the same errors as on PostgreSQL; SQLite has no users
    printSummary(o, target.absoluteFilePath(), summary, timer.nsecsElapsed() / 1e9);
}

// Opens the database named by the URL, creating it when it does not exist.
QSqlDatabase openOrCreate(const PlantServer &server)
{
    // The error of a failed open does not say whether the database is missing. The handler
    // therefore asks the server through its "postgres" database, and creates the database only
    // when pg_database has no row for the name.
    try {
        return server.openForWriting(QStringLiteral("r20-plant"));
    } catch (const PlantError &firstError) {
        bool exists = true;
        try {
            QSqlDatabase admin = server.withDatabase(QStringLiteral("postgres"))
                                     .openForWriting(QStringLiteral("r20-plant-admin"));
            QSqlQuery q(admin);
            q.prepare(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"));
            q.addBindValue(server.database);
            exists = q.exec() && q.next() && q.value(0).toInt() > 0;
            if (!exists) {
                // CREATE DATABASE takes no bound parameter, so the name is quoted as an identifier
                // and put into the text.
                const QString name =
                    admin.driver()->escapeIdentifier(server.database, QSqlDriver::TableName);
                if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                    throw PlantError(QStringLiteral("CREATE DATABASE %1: %2")
                                         .arg(server.database, q.lastError().text()));
            }
        } catch (const PlantError &) {
            QSqlDatabase::removeDatabase(QStringLiteral("r20-plant-admin"));
            // The first error concerns the database the user named, so it is reported rather than
            // the one from the detour. A bare "throw;" here would pass on the inner error instead.
            throw firstError;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("r20-plant-admin"));
        // The database is there, so the first open failed for another reason, which creating it
        // would not cure.
        if (exists)
            throw firstError;
        return server.openForWriting(QStringLiteral("r20-plant"));
    }
}

// Works in the database itself, with no copy to swap in as in runSqlite(): the old plant is
// cleared first and the new one filled in its place.
void runPostgres(const Options &o, QElapsedTimer &timer)
{
    DemoSummary summary;
    PlantServer server;
    try {
        server = PlantServer::parse(o.postgresql);
        if (!server.isPostgresql())
            fail(QStringLiteral("--postgresql needs a postgresql:// address"), 2);
        // Read before the server is contacted, so a missing variable ends the run with nothing
        // created or cleared.
        QString password;
        if (!o.loginUser.isEmpty())
            password = loginPassword(o);
        QSqlDatabase db = openOrCreate(server);
        clearPlant(db, o.force);
        summary = fill(db, o);
        // VACUUM as well: it marks the freshly written pages all-visible, as
        // a settled plant's are, so that index-only reads need not visit them.
        QSqlQuery(db).exec(QStringLiteral("VACUUM ANALYZE"));
        if (!o.loginUser.isEmpty())
            createLoginUser(db, o.loginUser, password);
        db.close();
    } catch (const PlantError &e) {
        QSqlDatabase::removeDatabase(QStringLiteral("r20-plant"));
        fail(e.message());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("r20-plant"));
    printSummary(o, server.displayText(), summary, timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;
    // Started before the arguments are parsed, so the total in the summary covers opening the
    // database as well as filling it.
    timer.start();
    const Options o = parse(app.arguments());
    try {
        if (!o.sqlite.isEmpty())
            runSqlite(o, timer);
        else
            runPostgres(o, timer);
    } catch (const PlantError &e) {
        // Catches what the run functions let through, such as a PlantError from inspecting the
        // existing SQLite file.
        fail(e.message());
    }
    return 0;
}
