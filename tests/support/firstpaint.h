#pragma once
// Whether something held when a widget was first painted: a window built
// over several turns must not be drawn before its parts are there.

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace TestSupport {

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget &widget, std::function<bool()> holds)
        : m_widget(widget)
        , m_holds(std::move(holds))
    {
        widget.installEventFilter(this);
    }
    bool painted = false;
    // What `holds` answered at that first paint.
    bool held = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Paint && !painted) {
            painted = true;
            held = m_holds();
        }
        return false;
    }

private:
    QWidget &m_widget;
    std::function<bool()> m_holds;
};

} // namespace TestSupport
