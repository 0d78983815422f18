#pragma once

#include "pos/screens/classic_workspace_host.h"

#include <QDialog>
#include <optional>

// The question a close whose outcome the server never said puts to the cashier: what a read
// found (the document's own paper as the server holds it) beside this sale's lines and total,
// where the two differ, and one button per choice, each saying what it does.
class ClassicPendingCloseDialog : public QDialog
{
    Q_OBJECT
public:
    ClassicPendingCloseDialog(const ClassicPendingClose &question, QWidget *parent = nullptr);

    // The key of the choice taken; none while none is.
    const std::optional<QString> &choice() const { return _choice; }

private:
    std::optional<QString> _choice;
};
