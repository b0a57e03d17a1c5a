#pragma once

#include "Foundation/StackTrace.h"

#include <exception>
#include <memory>

// Every exception thrown in the process has its call stack recorded at the throw (the runtime's
// throw entry point is hooked), so a report can say where a standard-library or other foreign
// exception came from. The record lives exactly as long as the exception object.

// The stack recorded when `e` was thrown, or null when it was not thrown by a throw expression
// (std::make_exception_ptr, for one) or the recording failed.
std::shared_ptr<const StackTrace> thrown_stack(const std::exception &e);
