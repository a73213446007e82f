#include "library/librarymetatypes.h"

#include "controls/qplayorder.h"

// Registers three types with Qt's meta-type system for queued signals and QVariant. The static's
// lambda runs on the first call only.
void LibraryMetaTypes::registerAll()
{
    static const bool done = [] {
        qRegisterMetaType<QList<quint64>>("QList<quint64>");
        qRegisterMetaType<QPlayListPaths>();
        qRegisterMetaType<std::shared_ptr<QPlayOrder>>();
        return true;
    }();
    Q_UNUSED(done);
}
