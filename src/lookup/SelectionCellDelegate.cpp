/*
 * Chooses a cell's colours from the state of its row and paints the cell with them. paint() gets
 * them from coloursFor(), fills the background itself and lets the base class draw the content
 * over it with an adjusted palette. Nothing is cached, so a new current row or flag shows at the
 * next repaint.
 */
#include "SelectionCellDelegate.h"

#include "DataSetTableModel.h"

#include <QPainter>
#include <QTableView>

namespace r20::lookup {

SelectionCellDelegate::SelectionCellDelegate(QTableView *view, int activeColumn,
                                             std::function<bool()> colourByActive)
    : QStyledItemDelegate(view), m_view(view), m_activeColumn(activeColumn),
      m_colourByActive(std::move(colourByActive))
{
}

SelectionCellDelegate::Colours SelectionCellDelegate::coloursFor(const QModelIndex &index) const
{
    const QModelIndex current = m_view->currentIndex();
    // Tested first, so the current row keeps its colours even when its flag would make it red.
    if (current.isValid() && current.row() == index.row())
        return {Qt::white, QColor(10, 36, 106)};
    const QColor background = m_view->palette().color(QPalette::Base);
    if (!m_colourByActive())
        return {Qt::black, background};
    // Read from the flag column of the same row, whichever column is being painted, so the whole
    // row gets one colour.
    const QString active =
        index.model()->index(index.row(), m_activeColumn).data(DataSetTableModel::FieldTextRole).toString();
    return {active == QLatin1String("1") ? QColor(Qt::black) : QColor(Qt::red), background};
}

void SelectionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const Colours c = coloursFor(index);
    painter->fillRect(option.rect, c.background);
    QStyleOptionViewItem opt(option);
    // Our colours replace the style's own selection highlight.
    opt.state &= ~QStyle::State_Selected;
    opt.palette.setColor(QPalette::Text, c.text);
    opt.palette.setColor(QPalette::HighlightedText, c.text);
    opt.palette.setColor(QPalette::Base, c.background);
    QStyledItemDelegate::paint(painter, opt, index);
}

} // namespace r20::lookup
