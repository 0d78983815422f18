#pragma once

#include "foundation/service/vl_row.h"

#include <QWidget>
#include <functional>

// `_ReadOnlyVlForm`: a delivery or debt-receipt row shown as read-only fields, with "VOLTAR".
class VlReadOnlyPane : public QWidget
{
    Q_OBJECT
public:
    VlReadOnlyPane(const QString &title, const VlRow &row, std::function<void()> back, QWidget *parent = nullptr);
};
