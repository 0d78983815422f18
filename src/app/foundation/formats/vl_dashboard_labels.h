#pragma once

#include "foundation/service/vl_row.h"

#include <QString>

// A dashboard chart label made of a year and a month name, with the month translated;
// any other label unchanged.
QString vlDashboardMonthLabel(const QString &label);
// The month (1 to 12) of such a label, 0 when it names none.
int vlDashboardMonth(const QString &label);
// Title of a dashboard indicator row, from its "Codigo", else its "Descricao".
QString vlDashboardTitle(const VlRow &row);
