/*
 * Touches one of kBands horizontal bands of a window's backing store by beginning and ending a
 * paint over it, resizing the store first.
 */
#include "widgetkit/storebands.h"

#include <QBackingStore>
#include <QWidget>

namespace StoreBands {

void clear(QWidget *window, int band)
{
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    if (store->size() != window->size())
        store->resize(window->size());
    // Example: band 1 of a 300-pixel-high window covers rows 75 to 149.
    const int top = window->height() * band / kBands;
    const int bottom = window->height() * (band + 1) / kBands;
    store->beginPaint(QRect(0, top, window->width(), bottom - top));
    store->endPaint();
}

} // namespace StoreBands
