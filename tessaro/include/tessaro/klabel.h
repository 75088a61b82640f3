#pragma once

#include "kwidget.h"

#include <QtCore/QMargins>
#include <QtCore/QStringList>
#include <QtGui/QColor>

class KLabelPrivate;

// A painted text label: one string inside the item's rectangle with margins, an alignment,
// optional word wrap and elision, in a colour that follows the theme. It can size itself to its
// text, take clicks and open its link, underline itself under the mouse and throw a shadow.
class TESSARO_EXPORT KLabel : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool autoAdjust READ autoAdjust WRITE setAutoAdjust)
    Q_PROPERTY(QString link READ linkUrl WRITE setLinkUrl)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(bool click READ acceptClick WRITE setAcceptClick)
    Q_PROPERTY(bool underlineOnHover READ underlineOnHover WRITE setUnderlineOnHover)
    Q_PROPERTY(bool handCursorOnHover READ handCursorOnHover WRITE setHandCursorOnHover)
    Q_PROPERTY(bool bold READ bold WRITE setBold)
    Q_PROPERTY(bool shadow READ dropShadow WRITE setDropShadow)
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(Qt::TextElideMode elide READ textElideMode WRITE setTextElidedMode)
    Q_PROPERTY(bool wordWrap READ wordWrap WRITE setWordWrap)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(QPointF shadowOffset READ shadowOffset WRITE setShadowOffset)
    Q_PROPERTY(qreal shadowBlurRadius READ shadowBlurRadius WRITE setShadowBlurRadius)
    Q_PROPERTY(QMargins textMargins READ textMargins WRITE setTextMargins)
    Q_PROPERTY(QString fontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool antialiase READ antialiase WRITE setAntialiase)
    Q_PROPERTY(QStringList linkSchemes READ linkSchemes WRITE setLinkSchemes)

public:
    explicit KLabel(QGraphicsItem *parent = nullptr);
    ~KLabel() override;

    QString text() const;
    void setText(const QString &text);
    // The text as painted: whole, or elided to the width.
    QString displayText() const;
    bool autoAdjust() const;
    // On: the label's width follows its text (through the parent's layout when it has one).
    void setAutoAdjust(bool on);
    QString linkUrl() const;
    void setLinkUrl(const QString &url);
    // The URL schemes a click may open (default http, https, mailto): a label whose text or
    // link comes from outside must not launch local files or custom handlers. Entries may also
    // be joined by "," or "|" (for descriptions).
    QStringList linkSchemes() const;
    void setLinkSchemes(const QStringList &schemes);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    int fontSize() const;
    void setFontSize(int pixelSize);
    QString fontName() const;
    void setFontName(const QString &family);
    bool bold() const;
    void setBold(bool on);
    bool acceptClick() const;
    void setAcceptClick(bool on);
    bool underlineOnHover() const;
    void setUnderlineOnHover(bool on);
    bool handCursorOnHover() const;
    void setHandCursorOnHover(bool on);
    bool dropShadow() const;
    void setDropShadow(bool on);
    QColor shadowColor() const;
    void setShadowColor(const QColor &color);
    QPointF shadowOffset() const;
    void setShadowOffset(const QPointF &offset);
    qreal shadowBlurRadius() const;
    void setShadowBlurRadius(qreal radius);
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);
    Qt::TextElideMode textElideMode() const;
    void setTextElidedMode(Qt::TextElideMode mode);
    bool wordWrap() const;
    void setWordWrap(bool on);
    QMargins textMargins() const;
    void setTextMargins(const QMargins &margins);
    bool antialiase() const;
    void setAntialiase(bool on);

    // Greys the label while disabled and restores its shadow when enabled again.
    void setEnabled(bool enable);

    virtual void doSkinChange();

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

Q_SIGNALS:
    void clicked();
    void editFinished();

protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KLabel)
    Q_DISABLE_COPY(KLabel)
    void updateElideText();
    void installShadow();
    void applyFont(const QFont &font);
};
