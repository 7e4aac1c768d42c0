// Prints how long clipping and wrapping take for huge field values:
//   textclip_bench [--repeat N]
// One "key=value" line per figure (CPU milliseconds, best of N): one clip or
// wrap by a fresh measurer, and the same clip on 1000 rows of one report.

#include "engine/Definition.h"
#include "engine/TextMeasurer.h"

#include <QGuiApplication>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace r20::engine;

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double best(int repeat, const std::function<void()> &f)
{
    double b = -1;
    for (int i = 0; i < repeat; ++i) {
        const double t0 = cpuMs();
        f();
        const double t = cpuMs() - t0;
        if (b < 0 || t < b)
            b = t;
    }
    return b;
}

QString latin(int n)
{
    QString s;
    s.reserve(n);
    for (int i = 0; i < n; ++i)
        s.append(i % 7 == 6 ? QChar(u' ') : QChar(u'A' + i % 26));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int repeat = 3;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--repeat")));
    if (at > 0 && at + 1 < args.size())
        repeat = qMax(1, args.at(at + 1).toInt());

    const QFont font = arial(8);
    QString emoji;
    for (int i = 0; i < 4000; ++i)
        emoji.append(QString::fromUcs4(U"\U0001F404"));
    const QString normal = QStringLiteral("ACEM SEM OSSO CONGELADO EMBALADO A VACUO PARA MERCADO EXTERNO");

    const struct
    {
        const char *key;
        QString text;
    } cases[] = {{"normal_60", normal}, {"latin_32000", latin(32000)}, {"latin_100000", latin(100000)}, {"emoji_4000", emoji}};
    for (const auto &c : cases) {
        for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
            const char *name = a == HAlign::Left ? "left" : a == HAlign::Center ? "center"
                                                                                : "right";
            const double ms = best(repeat, [&] {
                TextMeasurer m; // a fresh measurer: no width cached between runs
                m.clip(font, c.text, 60.0, a);
            });
            std::printf("clip_%s_%s_ms=%.2f\n", c.key, name, ms);
        }
        const double ms = best(repeat, [&] {
            TextMeasurer m;
            m.wrap(font, c.text, 60.0);
        });
        std::printf("wrap_%s_ms=%.2f\n", c.key, ms);
        // The same value on 1000 rows of one report (one measurer).
        const double rows = best(repeat, [&] {
            TextMeasurer m;
            for (int i = 0; i < 1000; ++i)
                m.clip(font, c.text, 60.0, HAlign::Left);
        });
        std::printf("clip_%s_1000_rows_ms=%.2f\n", c.key, rows);
    }
    return 0;
}
