// The report's outputs, listed once: how r20-host names each on its command
// line and in --help, the batch filter line that asks the library for it,
// the file it makes, the preview's button and menu item that make it, and
// how a run makes it (its route). r20-host (no Qt), the batch filters, the
// report form's file mode, the preview and the documentation test read
// this table. The writers stay in their layers, which this header cannot
// name: the engine's writePdf and printing for the document, and for a file
// of the report's rows (route Rows) its writer in the report's own table,
// kRelatorioRowsOutputs (src/reports/RelatorioOutputs.*), which everything
// that runs such an output goes through by kind.
#pragma once

#include <cstring>

namespace r20 {

// One per entry of kReportOutputs, in the same order.
enum class ReportOutputKind {
    Pdf,
    PdfA,
    Xlsx,
    Print,
};

struct ReportOutput
{
    // Where --help lists the option.
    enum class HelpSection {
        Files, // "Batch mode (no dialog)"
        Print, // "Unattended print (no dialog)"
    };
    struct HostOption
    {
        const char *name;  // the long option, without its "--"
        const char *value; // the value's placeholder in --help; null: a switch
        // --help's text right of the option's column, '\n' between its lines.
        const char *help;
        HelpSection section;
        // A Rows output's line once its file is written, before the path:
        // "R20: spreadsheet written to r20.xlsx". Null for the others, whose
        // lines count pages.
        const char *written;
    };
    struct FileType
    {
        const char *suffix;      // ".pdf"; null: no file of its own
        const char *filter;      // the preview's file dialog filter, "PDF (*.pdf)"
        const char *dialogTitle; // the preview's file dialog title; null: offered in another's dialog
    };
    // The design's names and captions: tests and the layout of the window
    // find them by these names.
    struct PreviewButton
    {
        const char *name; // null: no button of its own
        const char *caption;
        const char *toolTip;
        const char *icon;     // an image of the forms' resources
        const char *menuItem; // the preview menu's item doing the same
        const char *menuText;
        const char *menuShortcut; // portable key text; empty: none
    };

    // How a run makes it; the code that runs the outputs goes by this, so
    // that a new output of a route needs no code of its own there.
    enum class Route {
        Document, // the document, written page by page as it is made (the PDF)
        Switch,   // a switch changing how another output is written (PDF/A)
        // A file of the report's rows, written after the document from the
        // data it was made of; its path is its option's value and its filter
        // line's (KEY=path), and its writer is in kRelatorioRowsOutputs.
        Rows,
        Queue, // the document sent to a print queue
    };

    ReportOutputKind kind;
    const char *name; // as the messages name it
    Route route;
    HostOption host;
    // NAME of the batch filter line (R20_GeraPdf) that asks for it; null when
    // the export's own argument does (the PDF's path, the print queue).
    const char *filterKey;
    FileType file;
    PreviewButton button;
};

// In --help's order within each section, and in ReportOutputKind's.
inline constexpr ReportOutput kReportOutputs[] = {
    {.kind = ReportOutputKind::Pdf,
     .name = "PDF",
     .route = ReportOutput::Route::Document,
     .host = {"pdf", "PATH", "the PDF to write (instead of opening the report)", ReportOutput::HelpSection::Files,
              nullptr},
     .filterKey = nullptr,
     .file = {".pdf", "PDF (*.pdf)", "Salvar como PDF"},
     .button = {"B_SalvaPdf", "&PDF", "Salvar o relatório como PDF", "pdf", "SalvaPdf1", "Salvar como PDF ...",
                "Ctrl+S"}},
    {.kind = ReportOutputKind::PdfA,
     .name = "PDF/A",
     .route = ReportOutput::Route::Switch,
     .host = {"pdfa", nullptr,
              "write the PDF as PDF/A-1b (archival: fonts embedded, title,\n"
              "user, filters, company and the server's time as metadata)",
              ReportOutput::HelpSection::Files, nullptr},
     .filterKey = "PDFA",
     .file = {".pdf", "PDF/A-1b, para arquivamento (*.pdf)", nullptr},
     .button = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {.kind = ReportOutputKind::Xlsx,
     .name = "XLSX",
     .route = ReportOutput::Route::Rows,
     .host = {"xlsx", "PATH",
              "write the report's rows as a spreadsheet (sheets \"Saídas\"\n"
              "and \"Entradas\"), alone or with --pdf",
              ReportOutput::HelpSection::Files, "spreadsheet written to"},
     .filterKey = "XLSX",
     .file = {".xlsx", "Planilha XLSX (*.xlsx)", "Exportar para XLSX"},
     .button = {"B_ExportaXlsx", "&XLSX", "Exportar as linhas do relatório para uma planilha", "sheet",
                "ExportaXlsx1", "Exportar para XLSX ...", ""}},
    {.kind = ReportOutputKind::Print,
     .name = "print",
     .route = ReportOutput::Route::Queue,
     .host = {"print", "QUEUE", "send the R20 document to this print queue (CUPS)", ReportOutput::HelpSection::Print,
              nullptr},
     .filterKey = nullptr,
     .file = {nullptr, nullptr, nullptr},
     .button = {"B_Imprime", "&Imprime", "Imprimir o relatório", "print", "Imprime1", "Imprime", "Ctrl+P"}},
};

// The table lists the kinds in their enum's order.
constexpr const ReportOutput &reportOutput(ReportOutputKind kind) { return kReportOutputs[int(kind)]; }

namespace detail {
constexpr bool listedInKindOrder()
{
    for (int k = 0; k < int(sizeof kReportOutputs / sizeof kReportOutputs[0]); ++k)
        if (kReportOutputs[k].kind != ReportOutputKind(k))
            return false;
    return true;
}
// What the code running a Rows output reads of its entry, by kind only.
constexpr bool rowsOutputsComplete()
{
    for (const ReportOutput &o : kReportOutputs)
        if (o.route == ReportOutput::Route::Rows
            && !(o.filterKey && o.host.value && o.host.written && o.file.suffix && o.file.dialogTitle))
            return false;
    return true;
}
} // namespace detail
static_assert(detail::listedInKindOrder(), "kReportOutputs lists each ReportOutputKind once, in the enum's order");
static_assert(detail::rowsOutputsComplete(),
              "a Rows output has a filter key, an option with a value, its written line and a file type");

// The output a batch filter line's NAME asks for (upper case, as the library
// reads it), or null.
inline const ReportOutput *reportOutputForFilter(const char *name)
{
    for (const ReportOutput &o : kReportOutputs)
        if (o.filterKey && std::strcmp(o.filterKey, name) == 0)
            return &o;
    return nullptr;
}

} // namespace r20
