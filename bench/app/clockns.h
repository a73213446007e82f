#pragma once
// A clock_gettime clock read in nanoseconds; safe in a signal handler.

#include <QtGlobal>

#include <ctime>

inline qint64 clockNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}
