#pragma once

#include "Foundation/Error.h"

// The error kinds shared by the libraries and the application. Each reports its own name
// through kind(), so reports and callers can tell them apart.
#define QUORVANE_DECLARE_ERROR(Name, Base)                              \
    class Name : public Base {                                          \
      public:                                                           \
        using Base::Base;                                               \
        QString kind() const override { return QStringLiteral(#Name); } \
    }

QUORVANE_DECLARE_ERROR(ValueError, Error);
QUORVANE_DECLARE_ERROR(InvalidArgumentError, ValueError);
QUORVANE_DECLARE_ERROR(TypeError, Error);
QUORVANE_DECLARE_ERROR(KeyError, Error);
QUORVANE_DECLARE_ERROR(IndexError, Error);
QUORVANE_DECLARE_ERROR(RuntimeError, Error);
QUORVANE_DECLARE_ERROR(NotImplementedError, RuntimeError);
QUORVANE_DECLARE_ERROR(OSError, Error);
QUORVANE_DECLARE_ERROR(FileNotFoundError, OSError);
QUORVANE_DECLARE_ERROR(PermissionError, OSError);
QUORVANE_DECLARE_ERROR(ConnectionError, OSError);
QUORVANE_DECLARE_ERROR(TimeoutError, OSError);
QUORVANE_DECLARE_ERROR(UnicodeDecodeError, ValueError);
QUORVANE_DECLARE_ERROR(UnicodeEncodeError, ValueError);
