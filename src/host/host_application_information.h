#pragma once

#include "platform/application_information.h"

// Name, version and build number fixed at build time; the per-user data folder
// from the XDG data location.
class HostApplicationInformation : public ApplicationInformation
{
    Q_OBJECT
public:
    using ApplicationInformation::ApplicationInformation;
    QString appName() const override;
    QString version() const override;
    QString buildNumber() const override;
    QString applicationSupportDirectory() const override;
};
