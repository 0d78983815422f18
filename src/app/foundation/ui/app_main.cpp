#include "velmora_application_view.h"

#include <QLabel>

using namespace Qt::StringLiterals;

// Placeholder frame until the sign-in screen exists.
void vlAppMain(VelmoraApplicationView *view)
{
    auto *label = new QLabel(u"Velmora Desk"_s);
    label->setAlignment(Qt::AlignCenter);
    view->setContent(label);
}
