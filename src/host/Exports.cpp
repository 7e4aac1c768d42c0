// The four C exports, and this build's batch PDF export. They catch nothing: errors reach the host as C++
// exceptions (std::exception, what() in UTF-8). The C-safe set below catches everything at the
// boundary and keeps the message instead.
#define R20_BUILDING_LIBRARY
#include "r20_exports.h"

#include "LibraryRuntime.h"
#include "LoginDialog.h"
#include "forms/UiServices.h"
#include "reports/ReportEntry.h"

#include <QGuiApplication>

#include <cstring>
#include <exception>
#include <string>

namespace {
// Module initialisation and finalisation, at load and at process end (the
// library stays resident after dlclose).
struct ModuleLifetime
{
    ModuleLifetime() { r20::runtime::moduleInitialisation(); }
    ~ModuleLifetime() { r20::runtime::moduleFinalisation(); }
} g_module;

// The message of the thread's last failed call of the C-safe set.
thread_local std::string t_lastError;

// Runs one step of the C-safe set: whatever it throws becomes R20_ERROR and
// a message, and nothing escapes towards a caller that cannot catch it.
template <typename Step>
int safely(Step step) noexcept
{
    try {
        step();
        t_lastError.clear();
        return R20_OK;
    } catch (const std::exception &e) {
        try {
            t_lastError = e.what();
            // A message quoting a huge input stays readable, and cheap to keep.
            constexpr size_t kMaxError = 8000;
            if (t_lastError.size() > kMaxError) {
                size_t cut = kMaxError;
                while (cut > 0 && (static_cast<unsigned char>(t_lastError[cut]) & 0xC0) == 0x80)
                    --cut; // never inside a UTF-8 sequence
                t_lastError.resize(cut);
                t_lastError += "…";
            }
            if (t_lastError.empty())
                t_lastError = "erro sem mensagem";
        } catch (...) {
            t_lastError.clear();
        }
    } catch (...) {
        try {
            t_lastError = "erro desconhecido";
        } catch (...) {
            t_lastError.clear();
        }
    }
    return R20_ERROR;
}

} // namespace

extern "C" {

R20_REGISTER void DBSyncXE(int32_t, int32_t, const char *connectionText)
{
    r20::runtime::checkCallingThread();
    r20::runtime::dbSyncXE(connectionText);
}

R20_STDCALL void SetEmpresa(double codigoEmpresa)
{
    r20::runtime::checkCallingThread();
    r20::runtime::setEmpresa(codigoEmpresa);
}

R20_REGISTER void Ex_F_RRastreabilidadeSinteseDesossaV6(int32_t, uint8_t modal)
{
    r20::runtime::checkCallingThread();
    r20::runtime::openReport(modal != 0);
}

void LibExit(void)
{
    r20::runtime::checkCallingThread();
    r20::runtime::libExit();
}

int R20_GeraPdf(const char *filterText, const char *pdfPath)
{
    r20::runtime::checkCallingThread();
    return r20::runtime::writeReportPdf(filterText, pdfPath);
}

int R20_OpenSession(const char *connectionTextUtf8)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        r20::runtime::openSessionUtf8(connectionTextUtf8);
    });
}

int R20_SetCompany(double codigoEmpresa)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        r20::runtime::setEmpresa(codigoEmpresa);
    });
}

int R20_WritePdf(const char *filterText, const char *pdfPath, int *pages)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        const int written = r20::runtime::writeReportPdf(filterText, pdfPath);
        if (pages)
            *pages = written;
    });
}

int R20_Exit(void)
{
    return safely([] {
        r20::runtime::checkCallingThread();
        r20::runtime::libExit();
    });
}

int R20_Print(const char *filterText, const char *queue, int copies, int *pages)
{
    return safely([&] {
        r20::runtime::checkCallingThread();
        const int sent = r20::runtime::printReport(filterText, queue, copies);
        if (pages)
            *pages = sent;
    });
}

const char *R20_LastError(void) { return t_lastError.c_str(); }

int R20_Imprime(const char *filterText, const char *queue, int copies)
{
    r20::runtime::checkCallingThread();
    return r20::runtime::printReport(filterText, queue, copies);
}

int R20_LastRecordCount(void) { return r20::reports::lastRecordCount(); }

int R20_AskLogin(char *server, size_t serverSize, char *user, size_t userSize, char *company, size_t companySize,
                 char *password, size_t passwordSize)
{
    try {
        if (!server || !user || !company || !password || !serverSize || !userSize || !companySize || !passwordSize)
            return 0;
        r20::runtime::checkCallingThread();
        r20::runtime::ensureStarted();
        if (QGuiApplication::platformName() == QLatin1String("offscreen")
            || QGuiApplication::platformName() == QLatin1String("minimal"))
            return 0;
        r20::LoginFields given;
        given.server = QString::fromUtf8(server, qsizetype(strnlen(server, serverSize)));
        given.user = QString::fromUtf8(user, qsizetype(strnlen(user, userSize)));
        given.company = QString::fromUtf8(company, qsizetype(strnlen(company, companySize)));
        r20::LoginDialog dialog(given);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        r20::LoginFields answer = dialog.fields();
        QByteArray bytes[4] = {answer.server.toUtf8(), answer.user.toUtf8(), answer.company.toUtf8(),
                               answer.password.toUtf8()};
        answer.password.fill(QLatin1Char(' '));
        char *out[4] = {server, user, company, password};
        const size_t sizes[4] = {serverSize, userSize, companySize, passwordSize};
        bool fits = true;
        for (int i = 0; i < 4; ++i)
            fits = fits && size_t(bytes[i].size()) < sizes[i];
        for (int i = 0; i < 4 && fits; ++i)
            std::memcpy(out[i], bytes[i].constData(), size_t(bytes[i].size()) + 1);
        bytes[3].fill('\0');
        return fits ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void R20_ShowError(const char *messageUtf8)
{
    try {
        r20::runtime::checkCallingThread();
        // Only where someone can see it: a box on the offscreen platform
        // would wait for ever.
        if (!QCoreApplication::instance() || QGuiApplication::platformName() == QLatin1String("offscreen")
            || QGuiApplication::platformName() == QLatin1String("minimal"))
            return;
        const QString message = messageUtf8 ? QString::fromUtf8(messageUtf8) : QString();
        const qsizetype lineBreak = message.indexOf(QLatin1Char('\n'));
        r20::showError(lineBreak < 0 ? message : message.left(lineBreak), nullptr,
                       lineBreak < 0 ? QString() : message.mid(lineBreak + 1));
    } catch (...) {
    }
}

} // extern "C"
