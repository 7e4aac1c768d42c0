// Colours of the multi-selection grid's cells: the grid's current row white
// on dark blue (RGB 10, 36, 106); other rows black when the row's active
// flag reads "1" or when active colouring is off, red otherwise.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <functional>

class QTableView;

namespace r20::lookup {

class SelectionCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct Colours
    {
        QColor text;
        QColor background;
    };

    // `activeColumn`: the model column that carries the active flag.
    // `colourByActive`: whether inactive rows are drawn red (the
    // active/inactive panel is offered).
    SelectionCellDelegate(QTableView *view, int activeColumn, std::function<bool()> colourByActive);

    Colours coloursFor(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    QTableView *m_view;
    int m_activeColumn;
    std::function<bool()> m_colourByActive;
};

} // namespace r20::lookup
