// libpulse linked in: always there.
#include "platform/audio/pulselibrary.h"

bool PulseLibrary::bind()
{
    return true;
}

QString PulseLibrary::error()
{
    return QString();
}

bool PulseLibrary::loadedOnFirstUse()
{
    return false;
}
