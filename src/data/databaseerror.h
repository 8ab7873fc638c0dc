#pragma once

#include "foundation/yenoerror.h"

// A database or database-file error. It ends the current user action; the text is
// what the error box shows.
class EDatabaseError : public EYenoError {
public:
    using EYenoError::EYenoError;
};
