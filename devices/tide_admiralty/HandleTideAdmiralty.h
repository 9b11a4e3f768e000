#pragma once
// Placeholder until the handler is written: the driver class's commands with
// no device work.

#include "driver/core/DrvORVFreeBase.h"

class CHandleTideAdmiralty : public CDrvORVFreeBase {
public:
    using CDrvORVFreeBase::CDrvORVFreeBase;
};
