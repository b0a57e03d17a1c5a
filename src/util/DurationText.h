#pragma once

#include <QString>

// "h:mm:ss" for a number of seconds, rounded; 0:00:00 for a negative or non-finite one.
QString duration_text(double seconds);
