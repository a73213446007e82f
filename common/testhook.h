#pragma once
// A step on a worker that tests can hold back: what is set runs where the
// step begins; nothing is set in the program.

#include <QMutex>
#include <QMutexLocker>

#include <functional>

class TestHook
{
public:
    void set(std::function<void()> hook)
    {
        QMutexLocker lock(&m_lock);
        m_hook = std::move(hook);
    }
    void run() const
    {
        std::function<void()> hook;
        {
            QMutexLocker lock(&m_lock);
            hook = m_hook;
        }
        if (hook)
            hook();
    }

private:
    mutable QMutex m_lock;
    std::function<void()> m_hook;
};
