/*
 * Declares the version source behind the IVersion interface, with no fields of its own.
 */
#ifndef CV2APP_CORE_TVERSION_H
#define CV2APP_CORE_TVERSION_H

#include "core/IVersion.h"

class TVersion : public IVersion {
public:
    const char *GetVersion() override;
};

#endif
