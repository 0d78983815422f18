#pragma once

#include "foundation/connections/login_controller.h"
#include "foundation/settings/pos_terminal.h"
#include "pos/core/global_data.h"

#include <QWidget>
#include <functional>

// Plain pages the tests plug in where the program installs its real screens, so a test of
// the screen that opens them needs none of what those screens bring. Each one names itself
// ("stand-in-*") and keeps what it was opened with.
namespace StandInPages {

// A page of the navigator's stack; its "stand-in-close" button closes it.
QWidget *page(const QString &objectName);
// "stand-in-company-workspace": the sessions it was opened with in "stand-in-sessions"
// (the company code as each item's Qt::UserRole).
QWidget *companyWorkspace(const CompanySignIn &request);
// "stand-in-pos-workspace": the point of sale inside the embedded POS screen; its
// "stand-in-close" button calls onExit.
QWidget *posWorkspace(const GlobalData &data, PosTerminal terminal, std::function<void()> onExit);

// The sign-in routes answer these pages: companyWorkspace, "stand-in-workspace" for one
// session (the demonstration) and "stand-in-config-screen" for the configuration.
void installSignInRoutes();

// The embedded POS screen builds posWorkspace.
void installPosWorkspace();

} // namespace StandInPages
