// The library's one instance of each search dialog, created hidden at
// start-up and freed by LibExit.
#pragma once

class QObject;
class TF_PesquisaGlobal7;
class TF_PesquisaGlobal7Report;

// Null before createSearchDialogs() and after destroySearchDialogs().
extern TF_PesquisaGlobal7 *F_PesquisaGlobal7;
extern TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report;

namespace r20 {

// Creates both globals, hidden, the single-selection dialog first. They are
// top-level windows (a QApplication must exist); `owner`, when given, frees
// them if destroySearchDialogs() is never called. Does nothing for a
// global that already exists.
void createSearchDialogs(QObject *owner = nullptr);
// Frees F_PesquisaGlobal7, then F_PesquisaGlobal7Report, and nulls both.
// Safe to call twice.
void destroySearchDialogs();

} // namespace r20
