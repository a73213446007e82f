/*
 * Starts fontconfig's FcInit on a named thread at construction and joins it on destruction.
 */
#include "app/qfontconfigwarmup.h"

#include <fontconfig/fontconfig.h>

#include <pthread.h>

QFontConfigWarmUp::QFontConfigWarmUp()
    : m_thread([] {
          pthread_setname_np(pthread_self(), "font warm-up");
          FcInit();
      })
{
}

QFontConfigWarmUp::~QFontConfigWarmUp()
{
    m_thread.join();
}
