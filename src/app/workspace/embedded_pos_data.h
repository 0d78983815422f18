#pragma once

#include "foundation/service/velmora_session.h"
#include "pos/core/global_data.h"

#include <QUrl>

// The POS session data of a signed-in company session, built once per opening of the point of sale.
GlobalData posDataFromSession(const VelmoraSession &session, const QUrl &serviceAddress);
