#pragma once

#include "linha_pos.h"
#include "pos_soap_rows.h"

#include <QList>
#include <QString>

// What the server confirmed for one POS.Entry request: the operation and the temporary lines.
class PosTemporaryResult
{
public:
    PosTemporaryResult(QString operation, QList<PosRow> rows) : _operation(std::move(operation)), _rows(std::move(rows))
    {}

    const QString &operation() const { return _operation; }
    // The confirmed lines as the server sent them (element name to trimmed text), in reply order.
    const QList<PosRow> &rows() const { return _rows; }
    QList<LinhaPos> lines() const
    {
        QList<LinhaPos> out;
        out.reserve(_rows.size());
        for (const auto &row : _rows)
            out.append(LinhaPos::fromRow(row));
        return out;
    }

private:
    QString _operation;
    QList<PosRow> _rows;
};
