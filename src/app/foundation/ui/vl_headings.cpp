/*
 * Fills a table's horizontal header from source texts, adding columns when there are too few and
 * leaving surplus ones as they are.
 */
#include "foundation/ui/vl_headings.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"

#include <QTableWidget>

void vlSetHeadings(QTableWidget *table, const QStringList &sources)
{
    if (table->columnCount() < sources.size())
        table->setColumnCount(int(sources.size()));
    for (int c = 0; c < sources.size(); ++c) {
        const QString &source = sources.at(c);
        auto *item = new QTableWidgetItem(source.isEmpty() ? QString() : vlTr(source));
        // A mark of its own ("#") is no label of the catalogue.
        if (VlTranslations::contains(source))
            item->setData(vlLabelSourceRole, source);
        // The table takes the item over and deletes the heading it replaces.
        table->setHorizontalHeaderItem(c, item);
    }
}
