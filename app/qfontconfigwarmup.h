#pragma once
// Loads fontconfig's configuration and font cache on a worker while Qt
// starts: some two hundred configuration files, about 20 ms, which the GUI
// thread would otherwise read when the window asks for its first font.
// Should the GUI thread get there first, fontconfig loads for it as before
// and keeps one of the two; nothing waits for the worker but the end of main.

#include <thread>

class QFontConfigWarmUp
{
public:
    QFontConfigWarmUp();
    ~QFontConfigWarmUp();
    QFontConfigWarmUp(const QFontConfigWarmUp &) = delete;
    QFontConfigWarmUp &operator=(const QFontConfigWarmUp &) = delete;

private:
    std::thread m_thread;
};
