#include "velmora_application_view.h"

#include "foundation/localisation/vl_toolkit_labels.h"

#include <QLabel>

using namespace Qt::StringLiterals;

// Placeholder frame until the sign-in screen exists.
void vlAppMain(VelmoraApplicationView *view)
{
    // Standard dialog buttons, context menus and text direction follow the interface language.
    VlToolkitLabels::install();
    auto *label = new QLabel(u"Velmora Desk"_s);
    label->setAlignment(Qt::AlignCenter);
    view->setContent(label);
}
