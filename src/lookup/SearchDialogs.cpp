#include "SearchDialogs.h"

#include "TF_PesquisaGlobal7.h"
#include "TF_PesquisaGlobal7Report.h"

TF_PesquisaGlobal7 *F_PesquisaGlobal7 = nullptr;
TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report = nullptr;

namespace r20 {

void createSearchDialogs(QObject *owner)
{
    // Top-level windows: the owner only frees them, it never parents them
    // visually (an owner may be the application object, not a widget).
    if (!F_PesquisaGlobal7) {
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7();
        if (owner)
            QObject::connect(owner, &QObject::destroyed, F_PesquisaGlobal7, [] { destroySearchDialogs(); });
    }
    if (!F_PesquisaGlobal7Report) {
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report();
        if (owner)
            QObject::connect(owner, &QObject::destroyed, F_PesquisaGlobal7Report,
                             [] { destroySearchDialogs(); });
    }
}

void destroySearchDialogs()
{
    delete F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
}

} // namespace r20
