#pragma once
// The handler a device word builds until its real device handler exists: the
// driver class's commands (settings and logging included) with a work step
// that reports no data.

#include "driver/core/DrvORVFreeBase.h"

class CMinimalHandler : public CDrvORVFreeBase {
public:
    using CDrvORVFreeBase::CDrvORVFreeBase;
};
