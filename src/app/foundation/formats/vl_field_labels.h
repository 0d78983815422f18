#pragma once

#include <QString>

// Translated display label of a server field name in the entity record dialogs.
QString vlEntityFieldLabel(const QString &name);
// Translated display label of an address field name; other names as vlEntityFieldLabel.
QString vlAddressFieldLabel(const QString &name);
