#include "foundation/localisation/vl_retranslate.h"

#include "foundation/localisation/pos_locale_controller.h"

void vlRetranslate(QObject *owner, std::function<void()> apply)
{
    apply();
    // The configured code is what the catalogue reads, and it changes last of the two.
    QObject::connect(&PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged, owner,
                     [apply] { apply(); });
}
