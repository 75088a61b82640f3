#pragma once

#include "kwidget.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>

class KScrollBar;
class KSpacer;

// Shows one content widget through a clipping viewport and moves it with a vertical bar at the
// right edge and a horizontal bar at the bottom edge, shown by a policy per direction, beside
// the viewport or over it. The content can also be dragged with the left button and scrolled
// with the wheel. Bar values reach the content through queued connections, so the content
// moves when control returns to the event loop.
class TESSARO_EXPORT KScrollArea : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QPoint scrollPos READ scrollPos WRITE scrollTo)
    Q_PROPERTY(bool widgetResizable READ widgetResizable WRITE setWidgetResizable)
    Q_PROPERTY(bool contentUnderBar READ contentUnderBar WRITE setContentUnderBar)
    Q_PROPERTY(qreal barOpacity READ barOpacity WRITE setBarOpacity)
    Q_PROPERTY(Qt::ScrollBarPolicy hbarPolicy READ hscrollBarPolicy WRITE setHScrollBarPolicy)
    Q_PROPERTY(Qt::ScrollBarPolicy vbarPolicy READ vscrollBarPolicy WRITE setVScrollBarPolicy)
    Q_PROPERTY(int barThickness READ barThickness WRITE setBarThickness)
    Q_PROPERTY(bool dragContent READ dragContent WRITE setDragContent)
    Q_PROPERTY(QObject *vscroll READ vScrollBar)
    Q_PROPERTY(QObject *hscroll READ hScrollBar)

public:
    explicit KScrollArea(QGraphicsItem *parent = nullptr);
    ~KScrollArea() override;

    // Inert: positions are set through the bars.
    QPoint scrollPos() const { return QPoint(0, 0); }
    void scrollTo(const QPoint &) { }
    void scrollTo(int, int) { }
    void scrollToStart() { }
    void scrollToEnd() { }
    int hscrollPos() const { return 0; }
    int vscrollPos() const { return 0; }

    bool widgetResizable() const { return m_widgetResizable; }
    // On: along a direction whose bar is always off, the content is stretched to the viewport.
    void setWidgetResizable(bool on);
    bool contentUnderBar() const { return m_contentUnderBar; }
    // On: the viewport covers the whole area and the bars lie over it.
    void setContentUnderBar(bool on);
    qreal barOpacity() const;
    void setBarOpacity(qreal opacity);
    // The policies take effect at the next relayout.
    Qt::ScrollBarPolicy hscrollBarPolicy() const { return m_hbarPolicy; }
    void setHScrollBarPolicy(Qt::ScrollBarPolicy policy);
    Qt::ScrollBarPolicy vscrollBarPolicy() const { return m_vbarPolicy; }
    void setVScrollBarPolicy(Qt::ScrollBarPolicy policy);
    // Qt::Vertical names the vertical bar, any other value the horizontal one.
    Qt::ScrollBarPolicy scrollBarPolicy(Qt::Orientation orientation) const;
    void setScrollBarPolicy(Qt::Orientation orientation, Qt::ScrollBarPolicy policy);
    int barThickness() const { return m_barThickness; }
    void setBarThickness(int thickness);
    bool dragContent() const { return m_dragContent; }
    void setDragContent(bool on);

    QObject *vScrollBar() const;
    QObject *hScrollBar() const;
    KWidget *viewport() const;

    // Installs a KWidget as the content and hands the previous content back to the caller,
    // taken out of the area (no parent item, no parent, no scene). Anything else, or the
    // current content itself, changes nothing and returns the current content.
    Q_INVOKABLE QObject *setContentWidget(QObject *widget);
    Q_INVOKABLE QObject *contentWidget() const;

public Q_SLOTS:
    // Relayout after a geometry change of the viewport or (when its size changed) of the
    // content; a direct call always relayouts.
    void updateScroll();
    void on_vscroll_value_changed(qreal val);
    void on_hscroll_value_changed(qreal val);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

private:
    Q_DISABLE_COPY(KScrollArea)
    void updateScrollArea();
    void resizeContent();
    // Which bars show under the policies: an as-needed bar shows when the content does not
    // fit the room the other bar leaves.
    void effectivePolicies(bool *vertical, bool *horizontal) const;

    KScrollBar *m_hscroll = nullptr;
    KScrollBar *m_vscroll = nullptr;
    KSpacer *m_viewport = nullptr;
    // Guarded: the caller may delete the content while the area still shows it.
    QPointer<KWidget> m_contentWidget;
    Qt::ScrollBarPolicy m_hbarPolicy = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy m_vbarPolicy = Qt::ScrollBarAsNeeded;
    bool m_contentUnderBar = false;
    bool m_dragContent = true;
    int m_barThickness = 15;
    QSizeF m_lastContentSize { -1, -1 };
    bool m_widgetResizable = true;
};
