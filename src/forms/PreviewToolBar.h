// The preview window's toolbar (ToolBar1): "&Sair", "&Imprime", the paging
// group (first/previous/next/last and the page box NumEdit1), the zoom list,
// the thumbnails toggle, "&PDF", "&XLSX" and "&Assinar", at fixed places;
// then the button of any other output of the report's rows its table lists.
// It only lays the controls out; the window wires them to its handlers.
#pragma once

#include "BottomLineFrame.h"
#include "common/ReportOutput.h"

#include <QMap>

class QComboBox;
class QLabel;
class QToolButton;
class TNumEdit;

// The toolbar's controls, as the window shows them to its code and tests.
struct PreviewToolBarControls
{
    QToolButton *B_Imprime = nullptr;
    QToolButton *ToolButton7 = nullptr;
    QToolButton *B_Sair = nullptr;
    QFrame *Panel4 = nullptr;
    QFrame *Panel2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    TNumEdit *NumEdit1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *ZoomComboBox = nullptr;
    QToolButton *B_Miniaturas = nullptr;
    // Saving and exporting.
    QToolButton *B_SalvaPdf = nullptr;
    QToolButton *B_ExportaXlsx = nullptr;
    // The button of each output of route Rows (ReportOutput.h) by kind:
    // B_ExportaXlsx, and any other after B_Assina in the table's order.
    QMap<r20::ReportOutputKind, QToolButton *> rowsButtons;
    // Signs the PDF last saved from the window (through r20-sign).
    QToolButton *B_Assina = nullptr;
};

class PreviewToolBar : public BottomLineFrame
{
public:
    // Makes the controls, filling `controls`.
    PreviewToolBar(QWidget *parent, PreviewToolBarControls &controls);

private:
    void buildPaging();
    void buildZoom();
    void buildDocumentButtons();

    PreviewToolBarControls &m_controls;
};
