/*
 * Draws a frameless widget and, for top-level windows, moves and resizes it by hand. Painting
 * stretches a background picture in nine pieces, or fills a flat colour, then draws a logo and an
 * elided title. Mouse handlers share state in Private: hovering records which edge or corner is
 * under the cursor, a press records where it landed, and later moves either move the window,
 * resize it from the recorded edge, or hand the drag to the window system. A background read from
 * a file only sizes the window at first; its pixels are decoded on first paint.
 */
#include "widgetkit/qbasedrawwidget.h"

#include "widgetkit/qjxpicturecache.h"
#include "widgetkit/widgetkitlog.h"

#include "widgetkit/qbaseimagedraw.h"
#include "widgetkit/qkitfonts.h"
#include "widgetkit/qwindowcompositing.h"
#include "widgetkit/qwindowplacement.h"

#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <utility>

// Shared state for painting and mouse handling; dx and dy hold how far inside the grabbed edge the
// cursor was, so a resize keeps that offset while dragging.
struct QBaseDrawWidget::Private
{
    QImage background;
    // A picture not decoded yet: it is when first drawn, by which time the
    // workers that decode a window's pictures have it ready.
    QString pendingBackground;
    // Image pixels per logical pixel of the background, set by whichever background setter ran
    // last.
    int backgroundScale = 2;
    QImage logo;
    QColor backgroundColour = QColor(100, 100, 100, 100);
    int moveTopHeight = 40;
    bool pressed = false;
    QPoint pressOffset;
    QRect normalGeometry;
    CursorAndState cursorState = CursorNone;
    int stretchPolicy = StretchAll;
    dlgType type = DlgDialog;
    int stretchWidth = 4;
    bool maximised = false;
    int dx = 0;
    int dy = 0;
    QWidget *owner = nullptr;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    rectSize corners[4];
    QRect logoRect;
    QString title;
    QRect titleRect;
    Qt::Alignment titleAlignment = Qt::AlignLeft;

    // Dialogs and main windows are windows; panes are never moved, resized or maximised.
    bool isWindow() const { return type != DlgPane; }
};

namespace {

// Rounds the floating-point screen position to whole pixels, matching widget geometry.
QPoint roundedGlobal(const QMouseEvent *event)
{
    return QPoint(qRound(event->screenPos().x()), qRound(event->screenPos().y()));
}

} // namespace

QBaseDrawWidget::QBaseDrawWidget(QWidget *owner, dlgType type)
    : d(new Private)
{
    d->owner = owner;
    d->type = type;
    // Panes start with no edge resizing; windows can be resized from all edges.
    d->stretchPolicy = type == DlgPane ? StretchNone : StretchAll;
    QKitFonts::ensureSubstitutions();
    // Mouse tracking delivers moves with no button held, which the hover cursor test in
    // mouseMoveEvent needs.
    if (owner)
        owner->setAttribute(Qt::WA_MouseTracking);
}

QBaseDrawWidget::~QBaseDrawWidget() = default;

void QBaseDrawWidget::setDrawWidget(QWidget *owner) { d->owner = owner; }
QWidget *QBaseDrawWidget::DrawWiget() const { return d->owner; }

void QBaseDrawWidget::updateOwner()
{
    // Painted with the next frame: a title set as a dialog opens would
    // otherwise paint the whole dialog at once, and again for the frame.
    if (d->owner)
        d->owner->update();
}

void QBaseDrawWidget::setMoveTopHeight(int height) { d->moveTopHeight = height; }
int QBaseDrawWidget::moveTopHeight() const { return d->moveTopHeight; }
void QBaseDrawWidget::setStretchWidth(int width) { d->stretchWidth = width; }
int QBaseDrawWidget::stretchWidth() const { return d->stretchWidth; }
void QBaseDrawWidget::setStretchPolicy(enumStretchPolicy policy) { d->stretchPolicy = policy; }
int QBaseDrawWidget::stretchPolicy() const { return d->stretchPolicy; }
bool QBaseDrawWidget::isMaxSize() const { return d->maximised; }
QBaseDrawWidget::CursorAndState QBaseDrawWidget::cursorAndState() const { return d->cursorState; }

void QBaseDrawWidget::setTransparentW(int all)
{
    setTransparentW(all, all, all, all);
}

void QBaseDrawWidget::setTransparentW(int left, int top, int right, int bottom)
{
    d->marginLeft = left;
    d->marginTop = top;
    d->marginRight = right;
    d->marginBottom = bottom;
    updateOwner();
}

void QBaseDrawWidget::setBackgroundImage(const QString &path, bool grid, int scale)
{
    // A scale below 1 would divide sizes by zero or a negative number in applyBackgroundSize.
    if (!d->owner || !QFile::exists(path) || scale < 1)
        return;
    // Cached at the ratio it is drawn at, so the window shares its pixels.
    const QImage held = QJXPictureCache::held(path, scale);
    // A cached picture is used at once; otherwise only the file's size is read, so the window can
    // be sized without decoding.
    if (!held.isNull()) {
        setBackgroundImage(held, grid, scale);
        return;
    }
    const QSize size = QJXPictureCache::sizeOf(path);
    if (!size.isValid()) {
        qCWarning(lcWidgetKit, "QBaseDrawWidget: cannot read background image %s", qPrintable(path));
        return;
    }
    // Dropping the old image makes backgroundImage decode pendingBackground on the next paint.
    d->background = QImage();
    d->pendingBackground = path;
    applyBackgroundSize(size, grid, scale);
}

void QBaseDrawWidget::setBackgroundImage(const QImage &image, bool grid, int scale)
{
    if (!d->owner || image.isNull() || scale < 1)
        return;
    d->background = image;
    d->pendingBackground.clear();
    // The ratio lets painting treat the image as logical pixels: 600x400 pixels at scale 2 draw as
    // 300x200.
    d->background.setDevicePixelRatio(scale);
    applyBackgroundSize(image.size(), grid, scale);
}

const QImage &QBaseDrawWidget::backgroundImage() const
{
    if (!d->pendingBackground.isEmpty()) {
        // The path is cleared before decoding, so a file that fails to decode is tried once and
        // then painted as the flat colour.
        const QString path = std::exchange(d->pendingBackground, QString());
        d->background = QJXPictureCache::picture(path, d->backgroundScale);
        if (d->background.isNull())
            qCWarning(lcWidgetKit, "QBaseDrawWidget: cannot read background image %s", qPrintable(path));
        else
            d->background.setDevicePixelRatio(d->backgroundScale);
    }
    return d->background;
}

void QBaseDrawWidget::applyBackgroundSize(QSize pixels, bool grid, int scale)
{
    d->backgroundScale = scale;
    // Example: 600x400 pixels at scale 2 give a 300x200 window, with each corner set to 100x66
    // below.
    const int w = pixels.width() / scale;
    const int h = pixels.height() / scale;
    d->owner->resize(w, h);
    if (grid)
        d->owner->setMinimumSize(w, h);
    // Without a grid the picture cannot stretch, so edge resizing is switched off.
    d->stretchPolicy = grid ? StretchAll : StretchNone;
    // Each corner of the nine pieces is a third of the logical size in each direction, until
    // setGridViewInfo replaces them.
    for (rectSize &corner : d->corners)
        corner = {w / 3, h / 3};
    updateOwner();
}

// Swaps pixels only, assuming 2 image pixels per logical pixel; window size, corners and policy
// stay as they were and nothing is repainted.
void QBaseDrawWidget::changeBackgroundImage(const QImage &image)
{
    d->background = image;
    d->pendingBackground.clear();
    d->backgroundScale = 2;
    d->background.setDevicePixelRatio(2);
}

void QBaseDrawWidget::setGridViewInfo(rectSize topLeft, rectSize topRight, rectSize bottomLeft,
                                      rectSize bottomRight)
{
    // Corner order matches paintEvent: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
    d->corners[0] = topLeft;
    d->corners[1] = topRight;
    d->corners[2] = bottomLeft;
    d->corners[3] = bottomRight;
    updateOwner();
}

void QBaseDrawWidget::setBackgrounColor(const QColor &colour)
{
    d->backgroundColour = colour;
    updateOwner();
}

QColor QBaseDrawWidget::backgroundColor() const { return d->backgroundColour; }

void QBaseDrawWidget::setLogoImage(const QString &path)
{
    // Cleared first, so a missing file or a null owner leaves no logo rather than the old one.
    d->logo = QImage();
    if (!d->owner || !QFile::exists(path))
        return;
    setLogoImage(QJXPictureCache::read(path));
}

void QBaseDrawWidget::setLogoImage(const QImage &image)
{
    d->logo = image;
    if (d->logo.isNull())
        return;
    // Logos are taken as twice-resolution art: a 64x48 image at logoRect left 10 gets right 41, a
    // 32-wide rectangle.
    d->logo.setDevicePixelRatio(2);
    d->logoRect.setRight(d->logoRect.left() + d->logo.width() / 2 - 1);
    d->logoRect.setBottom(d->logoRect.top() + d->logo.height() / 2 - 1);
    updateOwner();
}

void QBaseDrawWidget::setLogoRect(const QRect &rect) { d->logoRect = rect; }
QRect QBaseDrawWidget::logoRect() const { return d->logoRect; }
void QBaseDrawWidget::setTitleRect(const QRect &rect) { d->titleRect = rect; }
void QBaseDrawWidget::setAlignment(Qt::Alignment alignment) { d->titleAlignment = alignment; }
Qt::Alignment QBaseDrawWidget::alignment() const { return d->titleAlignment; }

void QBaseDrawWidget::setDlgTitle(const QString &title)
{
    d->title = title;
    updateOwner();
}

QString QBaseDrawWidget::getDlgTitle() const { return d->title; }

void QBaseDrawWidget::mousePressEvent(QMouseEvent *event)
{
    if (!d->owner)
        return;
    const QPoint global = roundedGlobal(event);
    // Windows and panes alike measure from pos(); panes never move.
    d->pressOffset = global - d->owner->pos();
    if (event->button() == Qt::LeftButton) {
        d->pressed = true;
        // Where the window system positions windows, the drag is handed over at the press;
        // mouseMoveEvent then ignores pressed moves.
        if (d->isWindow() && QWindowPlacement::systemMovesWindows())
            startSystemMoveOrResize();
    }
}

void QBaseDrawWidget::startSystemMoveOrResize()
{
    // The window system owns window positions here: hand it the drag.
    QWindow *window = d->owner->window()->windowHandle();
    if (!window || d->maximised)
        return;
    // Uses the edge or corner that hovering last recorded; a press outside every edge moves the
    // window only when it is in the top band.
    const Qt::Edges edges = edgesOfState(d->cursorState);
    if (edges)
        window->startSystemResize(edges);
    else if (d->pressOffset.y() < d->moveTopHeight)
        window->startSystemMove();
}

Qt::Edges QBaseDrawWidget::edgesOfState(int state)
{
    switch (state) {
    case CursorLeft: return Qt::LeftEdge;
    case CursorTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case CursorTop: return Qt::TopEdge;
    case CursorTopRight: return Qt::TopEdge | Qt::RightEdge;
    case CursorRight: return Qt::RightEdge;
    case CursorBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    case CursorBottom: return Qt::BottomEdge;
    case CursorBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    // CursorNone and CursorNoResize grab no edge.
    default: return Qt::Edges();
    }
}

void QBaseDrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->owner || !d->isWindow())
        return;
    // Hover only: updates the edge state and cursor, so the state a press sees was set by the
    // preceding move.
    if (!d->pressed && !d->maximised && d->stretchPolicy != StretchNone) {
        setCursorAndState(event);
        return;
    }
    if (d->pressed && QWindowPlacement::systemMovesWindows())
        return;
    // A press on an edge resizes; it takes precedence over moving, even inside the top band.
    if (d->cursorState != CursorNone) {
        setFrameGeomtry(event);
        return;
    }
    // Keeps the press offset constant, so the point grabbed stays under the cursor.
    if (d->pressed && d->pressOffset.y() < d->moveTopHeight && !d->maximised)
        d->owner->move(roundedGlobal(event) - d->pressOffset);
}

// Losing focus also ends a drag, since the release may never arrive.
void QBaseDrawWidget::mouseReleaseEvent(QMouseEvent *) { d->pressed = false; }
void QBaseDrawWidget::focusOutEvent(QFocusEvent *) { d->pressed = false; }

void QBaseDrawWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!d->owner)
        return;
    if (!d->isWindow()) {
        // Accepting stops the double click reaching the parent window, which would otherwise
        // maximise it.
        event->accept();
        return;
    }
    // Only a window that stretches both ways maximises on double click.
    if (d->stretchPolicy == StretchAll)
        OnBtnMax();
}

void QBaseDrawWidget::setCursorAndState(QMouseEvent *event)
{
    if (!d->owner)
        return;
    // Edges are tested in global coordinates. Example: geometry left 100, margins 10, stretchWidth
    // 4: x 110 to 114 is the left band; x 112 with y mid-height gives CursorLeft and dx 12.
    const QRect g = d->owner->geometry();
    const int L = g.left(), T = g.top(), R = g.right(), B = g.bottom();
    const QPoint p = roundedGlobal(event);
    const int x = p.x(), y = p.y();
    const int s = d->stretchWidth;
    const bool horizontal = d->stretchPolicy & StretchLeftRight;
    const bool vertical = d->stretchPolicy & StretchTopBottom;
    const int ml = d->marginLeft, mr = d->marginRight, mt = d->marginTop, mb = d->marginBottom;

    CursorAndState state = CursorNone;
    // The shadow margins are skipped, so the grab band starts at the visible edge.
    if (horizontal && x >= L + ml && x <= L + ml + s) {
        d->dx = x - L;
        if (vertical && y >= T + mt && y <= T + mt + s) {
            state = CursorTopLeft;
            d->dy = y - T;
        } else if (vertical && y >= B - s - mb) {
            state = CursorBottomLeft;
            d->dy = B - y;
        } else {
            state = CursorLeft;
        }
    } else if (horizontal && x >= R - mr - s && x <= R - mr) {
        d->dx = R - x;
        if (vertical && y >= T + mt && y <= T + mt + s) {
            state = CursorTopRight;
            d->dy = y - T;
        } else if (vertical && y >= B - s - mb) {
            state = CursorBottomRight;
            d->dy = B - y;
        } else {
            state = CursorRight;
        }
    } else if (vertical && y >= T + mt && y <= T + mt + s) {
        state = CursorTop;
        d->dy = y - T;
    } else if (vertical && y >= B - mb - s && y <= B - mb) {
        state = CursorBottom;
        d->dy = B - y;
    }
    // Also sets the cursor shape; a point in no band yields CursorNone and the arrow.
    setCursorType(state);
}

void QBaseDrawWidget::setFrameGeomtry(QMouseEvent *event)
{
    if (!d->owner)
        return;
    const QRect g = d->owner->geometry();
    int L = g.left(), T = g.top(), R = g.right(), B = g.bottom();
    // Width is limited against the full screen width and height against the available height, each
    // with the minimum size as the lower bound.
    const QRect screen = QWindowPlacement::screenGeometryFor(d->owner);
    const int SW = screen.width();
    const int AH = QWindowPlacement::availableGeometryFor(d->owner).height();
    const int minW = d->owner->minimumWidth();
    const int minH = d->owner->minimumHeight();
    const QPoint p = roundedGlobal(event);
    const int state = d->cursorState;

    if (state == CursorLeft || state == CursorTopLeft || state == CursorBottomLeft) {
        // Example: right 499, minimum width 200, cursor x 320 and dx 12 give left 308; width 191
        // is not above 200, so the left edge stays.
        const int left = p.x() - d->dx;
        // Dragging the bottom-left corner skips the screen-width check for the left edge.
        const bool underScreen = state == CursorBottomLeft || R - left < SW - 4;
        if (R - left > minW && underScreen)
            L = left;
    }
    if (state == CursorTopRight || state == CursorRight || state == CursorBottomRight) {
        const int right = p.x() + d->dx;
        if (right - L > minW && right - L < SW - 4)
            R = right;
    }
    if (state == CursorTopLeft || state == CursorTop || state == CursorTopRight) {
        const int top = p.y() - d->dy;
        if (B - top > minH && B - top < AH)
            T = top;
    }
    if (state == CursorBottomRight || state == CursorBottom || state == CursorBottomLeft) {
        const int bottom = p.y() + d->dy;
        if (bottom - T > minH && bottom - T < AH)
            B = bottom;
    }
    // Edges that failed their checks keep their old positions, so a corner drag can move one edge
    // while the other stops.
    d->owner->setGeometry(QRect(QPoint(L, T), QPoint(R, B)));
    d->owner->update();
}

void QBaseDrawWidget::OnBtnMax()
{
    if (!d->owner)
        return;
    // normalGeometry is only written on maximising, so restoring returns to the last size before
    // it.
    if (d->maximised) {
        d->owner->setGeometry(d->normalGeometry);
    } else {
        d->normalGeometry = d->owner->geometry();
        // The shadow margins fall outside the screen.
        const QRect area = QWindowPlacement::availableGeometryFor(d->owner);
        // Example: available area 0,0 1920x1040 with margins of 10 gives geometry -10,-10
        // 1940x1060.
        d->owner->setGeometry(area.left() - d->marginLeft, area.top() - d->marginTop,
                              area.width() + d->marginLeft + d->marginRight,
                              area.height() + d->marginTop + d->marginBottom);
    }
    d->maximised = !d->maximised;
    // Clears any edge state, since a maximised window skips hover testing in mouseMoveEvent.
    setCursorType(CursorNone);
}

void QBaseDrawWidget::setCursorType(CursorAndState state)
{
    // State is stored even without an owner; only the cursor shape needs one.
    d->cursorState = state;
    if (!d->owner)
        return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (state) {
    case CursorLeft:
    case CursorRight: shape = Qt::SplitHCursor; break;
    case CursorTop:
    case CursorBottom: shape = Qt::SplitVCursor; break;
    case CursorTopLeft:
    case CursorBottomRight: shape = Qt::SizeFDiagCursor; break;
    case CursorTopRight:
    case CursorBottomLeft: shape = Qt::SizeBDiagCursor; break;
    default: break;
    }
    d->owner->setCursor(shape);
}

void QBaseDrawWidget::paintEvent(QPaintEvent *)
{
    if (!d->owner)
        return;
    QPainter painter(d->owner);
    const int W = d->owner->width(), H = d->owner->height();
    if (drawsOpaque()) {
        // The see-through shadow band would show black: lay the window's own
        // colour under it instead.
        QWindowCompositing::fillOpaque(painter, d->owner, opaqueColour());
    }
    // May decode a pending picture here, on first paint.
    if (!backgroundImage().isNull()) {
        QImage &img = d->background;
        const int scale = d->backgroundScale;
        // Source sizes are in logical pixels. Corners draw at fixed size; edges stretch along one
        // axis; the centre stretches both ways. Example: a 300x200 picture with 100-wide corners
        // in a 500-wide window stretches the top edge source, 100 wide, to 300.
        const int iw = img.width() / scale, ih = img.height() / scale;
        const int a0 = d->corners[0].width, a1 = d->corners[0].height;
        const int a2 = d->corners[1].width, a3 = d->corners[1].height;
        const int a4 = d->corners[2].width, a5 = d->corners[2].height;
        const int a6 = d->corners[3].width, a7 = d->corners[3].height;
        auto piece = [&](QRect target, QRect source) {
            QBaseImageDraw::drawImage(painter, target, source, img, scale);
        };
        piece(QRect(0, 0, a0, a1), QRect(0, 0, a0, a1));
        piece(QRect(W - a2, 0, a2, a3), QRect(iw - a2, 0, a2, a3));
        // Each stretched piece is skipped when the window leaves no room between its corners.
        if (W - a0 - a2 > 0)
            piece(QRect(a0, 0, W - a0 - a2, a3), QRect(a0, 0, iw - a0 - a2, a3));
        piece(QRect(0, H - a5, a4, a5), QRect(0, ih - a5, a4, a5));
        piece(QRect(W - a6, H - a7, a6, a7), QRect(iw - a6, ih - a7, a6, a7));
        if (W - a4 - a6 > 0)
            piece(QRect(a4, H - a7, W - a4 - a6, a7), QRect(a4, ih - a7, iw - a4 - a6, a7));
        if (H - a1 - a5 > 0)
            piece(QRect(0, a1, a0, H - a1 - a5), QRect(0, a1, a0, ih - a1 - a5));
        if (H - a3 - a7 > 0)
            piece(QRect(W - a2, a3, a2, H - a3 - a7), QRect(iw - a2, a3, a2, ih - a3 - a7));
        // The centre also needs room in the picture between its top and bottom corners.
        if (H - a1 - a5 > 0 && ih - a1 - a5 > 0)
            piece(QRect(a0, a1, W - a0 - a2, H - a1 - a5), QRect(a0, a1, iw - a0 - a2, ih - a1 - a5));
    } else {
        painter.fillRect(QRect(0, 0, W, H), d->backgroundColour);
    }
    DrawLogo(painter);
    DrawWgtText(painter);
}

bool QBaseDrawWidget::drawsOpaque() const
{
    // Panes never paint opaque; only windows whose compositing needs it do.
    return d->owner && d->type != DlgPane && QWindowCompositing::needsOpaque(d->owner);
}

QColor QBaseDrawWidget::opaqueColour() const
{
    QColor c = d->backgroundColour;
    const QImage &background = backgroundImage();
    // The middle pixel stands for the picture's colour; alpha is forced to 255 so the fill covers
    // fully.
    if (!background.isNull())
        c = background.pixelColor(background.width() / 2, background.height() / 2);
    c.setAlpha(255);
    return c;
}

void QBaseDrawWidget::DrawLogo(QPainter &painter)
{
    if (!d->owner || d->logo.isNull())
        return;
    const int lw = d->logo.width() / 2, lh = d->logo.height() / 2;
    QRect &r = d->logoRect;
    // A zero size takes the logo's half-resolution size.
    if (r.width() == 0)
        r.setRight(r.left() + lw - 1);
    if (r.height() == 0)
        r.setBottom(r.top() + lh - 1);
    // A left or top of -1 centres the logo on that axis; the result is written back into logoRect,
    // so later paints reuse that position.
    if (r.left() == -1)
        r.moveLeft((d->owner->width() - r.width()) / 2);
    if (r.top() == -1)
        r.moveTop((d->owner->height() - r.height()) / 2);
    QBaseImageDraw::drawImage(painter, r, QRect(0, 0, lw, lh), d->logo);
}

void QBaseDrawWidget::DrawWgtText(QPainter &painter)
{
    if (!d->owner || d->title.isEmpty())
        return;
    const QFont previous = painter.font();
    painter.setFont(d->owner->font());
    painter.setPen(d->owner->palette().color(QPalette::WindowText));
    QRect r = d->titleRect;
    // Zero fields fall back to the margins, the width to the owner width between the margins, and
    // the height to 20.
    if (r.left() == 0)
        r.moveLeft(d->marginLeft);
    if (r.top() == 0)
        r.moveTop(d->marginTop);
    if (r.width() == 0)
        r.setWidth(d->owner->width() - r.left() - d->marginRight);
    if (r.height() == 0)
        r.setHeight(20);
    // Text wider than the rectangle is cut off with an ellipsis on the right.
    const QString text = QFontMetrics(d->owner->font()).elidedText(d->title, Qt::ElideRight, r.width());
    painter.drawText(r, int(d->titleAlignment), text);
    // Restores the painter font for any drawing after the title.
    painter.setFont(previous);
}

void QBaseDrawWidget::CenterDlg(QDialog &dialog)
{
    if (!d->owner)
        return;
    // The owner's rectangle in global coordinates, matching the dialog's position space.
    const QRect owner(d->owner->mapToGlobal(QPoint(0, 0)), d->owner->size());
    const QRect screen = QWindowPlacement::availableGeometryFor(d->owner);
    dialog.move(QWindowPlacement::centredOn(owner, dialog.size(), screen));
}
