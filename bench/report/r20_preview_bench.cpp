// Time from "&Visualiza" to the first page on screen, offscreen: the R20
// form of the library on a plant, its preview window, and a poll of the
// viewer every millisecond. Prints key=value figures; never part of the
// test run.
//   r20_preview_bench --server S --user U [--password-env VAR]
//                     --from dd/mm/yyyy --to dd/mm/yyyy [--prefix NAME]
#include "forms/PageViewer.h"
#include "forms/TCF_Preview7.h"
#include "reports/TF_RRastreabilidadeSinteseDesossaV6.h"
#include "session/Connection.h"
#include "session/Global_Library.h"
#include "session/TaggedValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    // Set before the QApplication is built, because Qt picks its platform plugin in that
    // constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    setShortDateFormat(QStringLiteral("dd/MM/yyyy"));

    QString server, user, password, prefix = QStringLiteral("preview");
    QDate from, to;
    const QStringList args = app.arguments();
    // Options are read in pairs of name and value. An unknown name is skipped together with its
    // value, and a last option without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &a = args.at(i);
        const QString &v = args.at(i + 1);
        if (a == u"--server")
            server = v;
        else if (a == u"--user")
            user = v;
        else if (a == u"--password-env")
            password = qEnvironmentVariable(qPrintable(v));
        else if (a == u"--from")
            from = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
        else if (a == u"--to")
            to = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
        else if (a == u"--prefix")
            prefix = v;
    }
    if (server.isEmpty() || user.isEmpty() || !from.isValid() || !to.isValid()) {
        std::fprintf(stderr, "usage: r20_preview_bench --server S --user U [--password-env VAR] "
                             "--from dd/mm/yyyy --to dd/mm/yyyy [--prefix NAME]\n");
        return 2;
    }

    try {
        auto library = std::make_unique<TGlobal_Library>();
        r20::Connection &c = *library->DBXConnection;
        c.setDatabase(server);
        c.setUserName(user);
        c.setPassword(password);
        c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        c.open();
        // Published only once the connection is open: when open() throws, the global keeps its
        // former value.
        Global_Library = library.get();

        TF_RRastreabilidadeSinteseDesossaV6 form;
        form.FormShow();
        form.dtDataInicio->setDate(from);
        form.dtDataFim->setDate(to);
        form.cbFiltrarDataProducao->setChecked(true);
        form.cbFiltrarDataProducaoClick(nullptr);

        QElapsedTimer clock;
        // -1 stands for a moment that was not seen, and is printed as such.
        qint64 firstPageMs = -1;
        qint64 lastPageMs = -1;
        int pages = 0;
        QTimer poll;
        poll.setInterval(1);
        // Runs only while events are processed. main() starts no event loop of its own, so the
        // ticks have to come from within click() below.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TCF_Preview7 *w = CF_Preview7;
            if (!w || !w->isVisible())
                return;
            PageViewer *v = w->ppViewer1;
            // Taken once, at the first tick that finds a page made and the viewer on page 1. Ticks
            // are 1 ms apart, so the figure is no finer than that.
            if (firstPageMs < 0 && v->pageCount() > 0 && v->absolutePageNo() == 1)
                firstPageMs = clock.elapsed();
            // Follows the first-page test in the same tick, so a report that finishes between two
            // ticks still gets both figures. The poll stops before the window closes, and no later
            // tick can overwrite them.
            if (firstPageMs >= 0 && !v->isGenerating()) {
                lastPageMs = clock.elapsed();
                pages = v->pageCount();
                poll.stop();
                w->close();
            }
        });
        poll.start();
        // Started after the poll, which cannot fire before events are processed, so the clock
        // covers little but the click.
        clock.start();
        form.B_Visualiza->click();

        std::printf("%s_pages=%d\n", qPrintable(prefix), pages);
        std::printf("%s_first_page_ms=%lld\n", qPrintable(prefix), firstPageMs);
        std::printf("%s_all_pages_ms=%lld\n", qPrintable(prefix), lastPageMs);
        // Cleared before the end of this block destroys `library`, which the global does not own.
        Global_Library = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "r20_preview_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
