#pragma once

#include "kwindow.h"

#include <QtCore/QPointF>
#include <QtCore/QSize>

class KFollowWindowPrivate;
class KWidget;

// A small frameless window that keeps itself next to a target widget: above, below, left or
// right of it, aligned at one of three points along that side, plus an offset. It follows the
// target and the window holding it, and hides itself on the events named by its hide flags.
// Receivers of aboutToHide() may veto a hide; receivers of aboutToAdjust() may place it
// themselves. Tips and drop-down lists build on it.
class TESSARO_EXPORT KFollowWindow : public KWindow {
    Q_OBJECT
    Q_PROPERTY(Direction direction READ direction WRITE setDirection)
    Q_PROPERTY(HideFlags hideFlags READ hideFlags WRITE setHideFlags)
    Q_PROPERTY(QPointF offset READ posOffset WRITE setPosOffset)
    Q_PROPERTY(bool translucent READ translucent WRITE setTranslucent)

public:
    enum Direction {
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        BottomLeft = 3,
        BottomCenter = 4,
        BottomRight = 5,
        LeftTop = 6,
        LeftCenter = 7,
        LeftBottom = 8,
        RightTop = 9,
        RightCenter = 10,
        RightBottom = 11,
        UnderCursor = 12,
        Custom = 13
    };
    Q_ENUM(Direction)

    enum HideFlag {
        NotDefine = 0,
        ClickAtTarget = 1,
        ClickAtMySelf = 2,
        ClickAtOther = 4,
        TargetWindowInactive = 8,
        TargetWindowResize = 16,
        TargetWindowMoving = 32,
        HideAsTargetHidden = 64,
        MySelfWindowActiveToInactive = 128,
        AlwaysHide = -1
    };
    Q_DECLARE_FLAGS(HideFlags, HideFlag)
    Q_FLAG(HideFlags)

    // What listenEvent() sets up for a target widget.
    enum ListenFlag {
        TargetEvent = 1,
        TargetScenePosition = 2,
        TargetVisible = 4,
        TargetViewportEvent = 8
    };
    Q_DECLARE_FLAGS(ListenFlags, ListenFlag)

    explicit KFollowWindow(QWidget *parent = nullptr);
    ~KFollowWindow() override;

    KWidget *target() const;

    // The setters store only; the window is placed again on its next placement.
    Direction direction() const;
    void setDirection(Direction direction);
    HideFlags hideFlags() const;
    void setHideFlags(HideFlags flags);
    QPointF posOffset() const;
    void setPosOffset(const QPointF &offset);
    void setPosOffset(int x, int y) { setPosOffset(QPointF(x, y)); }

    // The size the window takes when it is placed; resizing to it places the window.
    QSize windowSize() const;
    void setWindowSize(const QSize &size);
    void setWindowSize(int width, int height) { setWindowSize(QSize(width, height)); }

    // Takes full effect when set before the native window is created.
    bool translucent() const;
    void setTranslucent(bool on);

    void adjustGeometry();

public Q_SLOTS:
    void on_scenePosition(QPointF pt);
    void on_posChanged();
    void on_visibleChanged();

Q_SIGNALS:
    // Emitted by subclasses just before they show the window.
    void aboutToShow();
    // A receiver sets *pbAborted to keep the window shown.
    void aboutToHide(KFollowWindow::HideFlag flag, bool *pbAborted);
    // A receiver that placed the window itself sets *pbHandled.
    void aboutToAdjust(QWidget *w, bool *pbHandled);

protected:
    KFollowWindow(KFollowWindowPrivate &dd, QWidget *parent);

    // Places the window against its target.
    virtual void resetGeometry();
    // Stores the target only; subclasses choose what to listen to.
    virtual void setTarget(KWidget *w);
    // Sets up each notification of w whose flag is present and undoes each one that is absent.
    void listenEvent(KWidget *w, ListenFlags flags);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KFollowWindow)
    Q_DISABLE_COPY(KFollowWindow)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KFollowWindow::HideFlags)
Q_DECLARE_OPERATORS_FOR_FLAGS(KFollowWindow::ListenFlags)
