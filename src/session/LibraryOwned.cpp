/*
 * Keeps one process-wide list of guarded pointers, so an object destroyed elsewhere reads as null
 * when the list is walked.
 */
#include "LibraryOwned.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace r20::owned {
namespace {
std::vector<QPointer<QObject>> &objects()
{
    static std::vector<QPointer<QObject>> list;
    return list;
}
} // namespace

void adopt(QObject *object)
{
    if (object)
        objects().emplace_back(object);
}

void releaseAll()
{
    std::vector<QPointer<QObject>> list;
    // The shared list is emptied first, so a destructor that calls adopt() cannot disturb the
    // loop.
    list.swap(objects());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        delete it->data();
}

int aliveCount()
{
    int n = 0;
    for (const auto &p : objects())
        n += p ? 1 : 0;
    return n;
}

} // namespace r20::owned
