#pragma once

#include "kwidget.h"

#include <QtGui/QIcon>

class KIconPrivate;

// Paints one QIcon into the item's rectangle in a chosen mode and state with an alignment.
class TESSARO_EXPORT KIcon : public KWidget {
    Q_OBJECT
    Q_PROPERTY(QString iconPath READ iconPath WRITE setIconPath)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(Mode mode READ mode WRITE setMode)
    Q_PROPERTY(State state READ state WRITE setState)
    Q_PROPERTY(Qt::Alignment iconAlignment READ iconAlignment WRITE setIconAlignment)

public:
    // Fixed underlying type: a stored value outside the list (from a description) stays defined.
    enum Mode : int { Normal = 0, Disabled = 1, Active = 2, Selected = 3 };
    Q_ENUM(Mode)
    enum State : int { On = 0, Off = 1 };
    Q_ENUM(State)

    explicit KIcon(QGraphicsItem *parent = nullptr);
    ~KIcon() override;

    // The name given to setIconPath, or else the icon's own name (theme icons carry one).
    QString iconPath() const;
    // The icon of a resource name or file path; a name that resolves to nothing gives a null
    // icon.
    void setIconPath(const QString &path);
    QIcon icon() const;
    void setIcon(const QIcon &icon);
    // Mode, state and alignment show at the next repaint.
    Mode mode() const;
    void setMode(Mode mode);
    State state() const;
    void setState(State state);
    Qt::Alignment iconAlignment() const;
    void setIconAlignment(Qt::Alignment alignment);

    QSize actualSize(const QSize &size, Mode mode = Normal, State state = Off) const;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
        QWidget *widget = nullptr) override;

private:
    Q_DECLARE_PRIVATE_D(kd_ptr, KIcon)
    Q_DISABLE_COPY(KIcon)
};
