// The two-column tables of the parameters and passport windows: captions on
// the left, values on the right.
#pragma once

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>

namespace ui {

// No headers, one cell selected at a time, editing started by a double
// click, a click on the selected cell, F2 or any key.
inline QTableWidget* NewFormTable(int rows, const char* objectName, QWidget* parent) {
    auto* table = new QTableWidget(rows, 2, parent);
    table->setObjectName(objectName);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    return table;
}

}  // namespace ui
