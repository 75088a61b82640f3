#pragma once

#include "kabstractbutton.h"

#include <QtCore/QMargins>
#include <QtCore/QPoint>
#include <QtGui/QColor>

class KFrameItem;
class KImageItem;
class KLabel;
class KPushButtonPrivate;

// A push button: a state-image frame over the whole button and, above it, a box holding an
// optional icon and an optional text label, made on first use in the order they are first set.
// While pressed the box sinks by the click offset.
//
// The text and icon setters that style a part do nothing while the part does not exist, so a
// description sets "text" before "textColor" and "iconPath" before "iconAlignment".
class TESSARO_EXPORT KPushButton : public KAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(bool bold READ textBold WRITE setTextBold)
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(QString imagePath READ imagePath WRITE setImagePath)
    Q_PROPERTY(QPoint clickOffset READ clickOffset WRITE setClickOffset)
    Q_PROPERTY(int iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QMargins iconMargins READ iconMargins WRITE setIconMargins)
    Q_PROPERTY(QMargins textMargins READ textMargins WRITE setTextMargins)
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment WRITE setTextAlignment)
    Q_PROPERTY(Qt::Alignment iconAlignment READ iconAlignment WRITE setIconAlignment)
    Q_PROPERTY(QObject *buttonFrame READ buttonFrame)
    Q_PROPERTY(QObject *buttonIcon READ buttonIcon)
    Q_PROPERTY(QObject *buttonText READ buttonText)

public:
    explicit KPushButton(QGraphicsItem *parent = nullptr);
    ~KPushButton() override;

    QString text() const;
    // Makes the label on first use.
    void setText(const QString &text);
    QColor textColor() const;
    void setTextColor(const QColor &color);
    int fontSize() const;
    void setFontSize(int pixelSize);
    bool textBold() const;
    void setTextBold(bool on);
    // The label's font.
    void setFont(const QFont &font);
    Qt::Alignment textAlignment() const;
    void setTextAlignment(Qt::Alignment alignment);
    QMargins textMargins() const;
    void setTextMargins(const QMargins &margins);

    QString iconPath() const;
    // Makes the icon on first use, sized by iconSize (or its image's width when unset).
    void setIconPath(const QString &path);
    int iconSize() const;
    void setIconSize(int size);
    QMargins iconMargins() const;
    void setIconMargins(const QMargins &margins);
    Qt::Alignment iconAlignment() const;
    void setIconAlignment(Qt::Alignment alignment);

    // The frame's state image list; setting the current list again reloads nothing.
    QString imagePath() const;
    void setImagePath(const QString &path);
    QPoint clickOffset() const;
    void setClickOffset(const QPoint &offset);
    Qt::Orientation orientation() const;
    // A vertical box stacks icon and text.
    void setOrientation(Qt::Orientation orientation);

    QObject *buttonFrame() const;
    QObject *buttonIcon() const;
    QObject *buttonText() const;

    // Only inside a linear layout: the button's size becomes its frame image's size.
    Q_INVOKABLE void setSizeToFrameImage();
    // Only inside a linear layout: the width follows the content (text width plus margins).
    Q_INVOKABLE void setSizeToContent(const QMargins &margins);
    Q_INVOKABLE void setSizeToContent();

    // Child elements of a description land in the content box, behind the icon and label.
    void addItem(KWidget *item) override;
    void removeItem(KWidget *item) override;

protected:
    void updateLayout() override;
    void updateState(ButtonStates state) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KPushButton)
    Q_DISABLE_COPY(KPushButton)
    void applyIconSize();
};
