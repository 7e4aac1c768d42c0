// TCF_Global_Form7: base of the module's dialogs that carry a toolbar.
//
// Fixed-size window (615 x 335 client area unless a derived form says
// otherwise), an 8-point sans font, a white toolbar area at the top
// (Panel_ToolBar holding Panel_TopToolBar, ToolBar1 and Bevel_Panel), and a
// form-level key preview in which Enter moves to the next control as Tab
// does (in a grid it moves the current column right instead and the grid
// still gets the key). Controls below the toolbar are placed by the derived
// form with absolute geometry.
#pragma once

#include "session/ClientDataSet.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QHBoxLayout;
class QToolButton;

class TCF_Global_Form7 : public QDialog
{
    Q_OBJECT

public:
    explicit TCF_Global_Form7(QWidget *parent = nullptr);
    ~TCF_Global_Form7() override;

    // Toolbar area; object names are those of the components.
    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QFrame *ToolBar1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QFrame *Panel_Separator_1 = nullptr;
    QToolButton *Template_Separator1 = nullptr;

    // Appends a widget (a button, a separator) to ToolBar1, after the ones
    // already there. Buttons keep the size they have.
    void addToolBarItem(QWidget *item);

    // Gives each named field exactly `Flags` and makes it not required, in
    // list order. An unknown name throws the data set's "field not found"
    // error; the fields before it keep their new flags.
    static void SetFlagField(ClientDataSet &DataSet, const QStringList &Field, ProviderFlags Flags);
    // Makes the named fields the update key of `DataSet`: each field whose
    // name equals one of `Keys` (exact, case-sensitive) gets exactly
    // {InUpdate, InWhere, InKey}; every other field loses InWhere and keeps
    // its other flags. A name that matches no field is not an error.
    static void SetFlagKey(ClientDataSet &DataSet, const QStringList &Keys);

protected:
    // Key preview of the form. `key` is the typed character; set it to null
    // to swallow the key. Returns after moving the focus or the grid column.
    virtual void FormKeyPress(QObject *Sender, QChar &Key);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutToolBarArea();

    QHBoxLayout *m_toolBarLayout = nullptr;
};
