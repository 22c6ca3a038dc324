/*
 * Starts an owned timer at construction; destruction stops it, reports, then frees it.
 */
#include "core/TScopedTimer.h"

#include "core/TTimer.h"

TScopedTimer::TScopedTimer(const char *label, const char *category) : Timer(new TTimer(label, category))
{
    Timer->Start();
}

TScopedTimer::~TScopedTimer()
{
    Timer->Stop();
    Timer->Report();
    delete Timer;
}
