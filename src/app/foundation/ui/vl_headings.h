#pragma once

#include <QStringList>

class QTableWidget;

// Heads a table's columns with the labels of these Portuguese sources in the interface language,
// each heading saying which source it shows (vlLabelSourceRole), so that the walk reads it with
// its meaning. An empty source heads its column with nothing.
void vlSetHeadings(QTableWidget *table, const QStringList &sources);
