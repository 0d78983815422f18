#pragma once

#include "foundation/service/vl_row.h"

#include <QDialog>

// The row of a module without an opener of its own, as a list of its fields.
class VlDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VlDetailsDialog(const VlRow &row, QWidget *parent = nullptr);
};
